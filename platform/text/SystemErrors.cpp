/*
 * Maps errno values to short Chinese phrases for the user. Several related numbers share one
 * phrase. Any other number falls out of the switch to a fallback that carries the number itself.
 */
#include "SystemErrors.h"

#include <cerrno>

namespace text {

QString systemErrorText(int error)
{
    switch (error) {
    case ENOENT: return QStringLiteral("文件或文件夹不存在");
    case ENOTDIR: return QStringLiteral("路径中有一段不是文件夹");
    case EACCES:
    case EPERM: return QStringLiteral("没有访问权限");
    case EISDIR: return QStringLiteral("这是一个文件夹");
    case EIO: return QStringLiteral("读写出错，存储设备可能已损坏或已被拔出");
    case ENXIO:
    case ENODEV: return QStringLiteral("设备不存在或没有准备好");
    case EBUSY: return QStringLiteral("设备或文件正忙");
    case ENOSPC: return QStringLiteral("磁盘空间不足");
    case EDQUOT: return QStringLiteral("超出了磁盘配额");
    case EROFS: return QStringLiteral("文件系统是只读的");
    case EEXIST: return QStringLiteral("已经有同名的文件");
    case ENAMETOOLONG: return QStringLiteral("路径或名称太长");
    case ELOOP: return QStringLiteral("符号链接太多层，可能绕成了圈");
    case EMFILE:
    case ENFILE: return QStringLiteral("打开的文件太多");
    case ENOMEM: return QStringLiteral("内存不足");
    case EFBIG:
    case EOVERFLOW: return QStringLiteral("文件太大");
    case ETIMEDOUT: return QStringLiteral("连接超时");
    // Stale handles, lost connections and unreachable or downed hosts and networks all read as one
    // phrase about a network file system that does not answer.
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ECONNABORTED:
    case ENETDOWN:
    case ENETUNREACH: return QStringLiteral("网络上的文件系统没有响应或已断开");
    case EAGAIN: return QStringLiteral("资源暂时不可用");
    case EINVAL: return QStringLiteral("无效的参数");
    case ETXTBSY: return QStringLiteral("文件正被使用");
    case ENOEXEC: return QStringLiteral("不是可以运行的程序");
    }
    // Reached for every number without a case of its own, zero and negatives included; %1 becomes
    // the number in decimal, so -5 yields "系统错误（代码 -5）".
    return QStringLiteral("系统错误（代码 %1）").arg(error);
}

} // namespace text
