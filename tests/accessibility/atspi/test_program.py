"""The real program through the desktop's accessibility client (AT-SPI), as a screen reader
and a keyboard user meet it: every painted button answers its press at once, message boxes
belong to the window that raised them and give the focus back to it, the pane shown after a
topic button takes the focus, every window and control has a name a person understands,
hidden controls stay out of the tree, keys alone reach every painted button of the guide and
play a file in the player, and line boxes say their focus before their caret.

    WUXIA_PROGRAM=build/bin/wuxia-companion python3 -m unittest test_program
"""

import math
import os
import re
import struct
import subprocess
import sys
import unittest
import wave

import session
from session import children, has_state, named, press, pump, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("WUXIA_SOURCE_DIR", os.path.join(HERE, "..", "..", ".."))

GUIDE = "墨剑沧澜录 江湖指南"
PLAYER = "MP3 音乐播放器"
INTRO = "墨剑沧澜录"
WALKTHROUGH_PANE = "攻略全文"
TOPIC_PANE = "专题内容"
GUIDE_BUTTONS = ["帮助", "最小化", "关闭", "赚钱大法", "结局分析", "官方攻略", "支线剧情",
                 "游戏BUG", "官方秘籍", "主题音乐欣赏", "沧澜版音乐播放器"]
PLAYER_BUTTONS = ["播放", "停止", "返回主界面"]


def painted_texts(module_name):
    """Every run of text that the asset generator paints on a skin with its text routine,
    the buttons' captions included."""
    sys.path.insert(0, os.path.join(SOURCE, "tools", "assetgen"))
    import paint
    import texts
    module = __import__(module_name)
    runs = []
    original = paint.draw_text
    paint.draw_text = lambda img, xy, text, *args, **kwargs: runs.append(text)
    try:
        module.render(texts.GAME_TITLE)
    finally:
        paint.draw_text = original
    return runs


def tone_mp3(path, seconds=20):
    """A 440 Hz tone at half scale, made into an MP3 by lame."""
    wav = path + ".wav"
    with wave.open(wav, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(44100)
        w.writeframes(b"".join(struct.pack("<h", int(16383 * math.sin(2 * math.pi * 440 * i / 44100)))
                               for i in range(44100)) * seconds)
    subprocess.run(["lame", "--quiet", "-b", "128", wav, path], check=True)
    os.remove(wav)


def compact(text):
    return re.sub(r"\s", "", text)


Atspi = None


class ProgramTest(unittest.TestCase):
    """One private desktop for the whole class; the program starts afresh for every test."""

    @classmethod
    def setUpClass(cls):
        global Atspi
        cls.session = session.Session(os.environ["WUXIA_PROGRAM"])
        cls.session.start()
        Atspi = session.Atspi
        # Follows the focus and the states as a screen reader does; a control that Qt kept in
        # the tree after it went away would answer with a warning on stderr.
        cls.session.listen("focus:", "object:state-changed", "object:text-caret-moved",
                          "object:text-selection-changed")

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def setUp(self):
        s = self.session
        env, self.received = s.private_desktop(self.id().rsplit(".", 1)[-1])
        s.events.clear()
        if self.id().endswith("test_keys_alone_reach_every_button"):
            env.update(s.sound_server())
            music = os.path.join(s.folder.name, "music")
            os.makedirs(music, exist_ok=True)
            tone_mp3(os.path.join(music, "tone.mp3"))
            self.addCleanup(os.remove, os.path.join(music, "tone.mp3"))
        s.start_program(env)
        self.app = s.application()

    def tearDown(self):
        process = self.session.app_process
        if process.poll() is None:
            process.terminate()
            process.wait(10)
        self.assertNotIn("Accessible invalid", self.session.program_stderr())

    # -- helpers -------------------------------------------------------------------------------

    def guide(self):
        frame = self.session.window(GUIDE)
        # The guide is ready for the user once its walkthrough pane has the focus.
        wait_for(lambda: has_state(named(frame, WALKTHROUGH_PANE), Atspi.StateType.FOCUSED),
                 "the walkthrough pane's focus")
        return frame

    def button(self, frame, name):
        found = named(frame, name, Atspi.Role.PUSH_BUTTON)
        self.assertIsNotNone(found, name)
        return found

    def press_answers(self, acc, name):
        answered, seconds = press(acc)
        print("  press %s: answered in %.3f s" % (name, seconds), file=sys.stderr)
        self.assertTrue(answered, "the press on %s did not answer" % name)

    def open_message_box(self):
        """The program's open message box (an alert, or a dialog for information), or None."""
        for window in children(self.app):
            if (window.get_role() in (Atspi.Role.ALERT, Atspi.Role.DIALOG)
                    and has_state(window, Atspi.StateType.SHOWING)):
                return window
        return None

    def message_box(self):
        return wait_for(self.open_message_box, "a message box")

    def close_message_box(self, box):
        self.press_answers(self.button(box, "确定"), "确定")
        wait_for(lambda: self.open_message_box() is None, "the message box to close")

    def focused_in(self, frame):
        """The control of the window that has the keyboard focus, once there is one."""
        def find():
            for d in session.descendants(frame):
                if has_state(d, Atspi.StateType.FOCUSED) and d.get_role() != Atspi.Role.FILLER:
                    return d
            return None
        return wait_for(find, "a focused control in " + frame.get_name())

    # -- tests ---------------------------------------------------------------------------------

    def test_every_button_answers_its_press_at_once(self):
        guide = self.guide()
        for name in GUIDE_BUTTONS[3:9] + ["主题音乐欣赏"]:
            self.press_answers(self.button(guide, name), name)
        wait_for(lambda: os.path.exists(self.received), "the theme music at the desktop's player")

        # The title buttons' message boxes are open when the press has answered.
        for name in ("帮助", "最小化"):
            self.press_answers(self.button(guide, name), name)
            self.close_message_box(self.message_box())

        self.press_answers(self.button(guide, "沧澜版音乐播放器"), "沧澜版音乐播放器")
        player = self.session.window(PLAYER)
        # Nothing chosen yet: play says so in a box.
        self.press_answers(self.button(player, "播放"), "播放")
        self.close_message_box(self.message_box())
        self.press_answers(self.button(player, "停止"), "停止")
        self.press_answers(self.button(player, "返回主界面"), "返回主界面")
        wait_for(lambda: self.session.x_window(PLAYER) is None, "the player to close")

        self.press_answers(self.button(guide, "关闭"), "关闭")
        self.assertEqual(self.session.app_process.wait(30), 0)

    def test_windows_and_controls_have_names(self):
        # The intro is up for a few seconds only: what it says is read as it is found.
        intro_said = wait_for(lambda: next(((w.get_role(), w.get_name(), w.get_description())
                                            for w in children(self.app) if w.get_name() == INTRO),
                                           None), "the intro")
        self.assertEqual(intro_said[0], Atspi.Role.FRAME)

        guide = self.guide()
        self.assertEqual(guide.get_role(), Atspi.Role.FRAME)
        walkthrough = named(guide, WALKTHROUGH_PANE, Atspi.Role.TEXT)
        self.assertIsNotNone(walkthrough)
        self.assertGreater(walkthrough.get_character_count(), 7000)

        self.press_answers(self.button(guide, "沧澜版音乐播放器"), "沧澜版音乐播放器")
        player = self.session.window(PLAYER)
        for name, role in (("磁盘", Atspi.Role.COMBO_BOX), ("文件夹", Atspi.Role.TREE),
                           ("MP3 文件", Atspi.Role.LIST)):
            self.assertIsNotNone(named(player, name, role), name)
        # The path box is named, and labelled, by its red caption.
        path_box = named(player, "档名：", Atspi.Role.TEXT)
        self.assertIsNotNone(path_box)
        labels = [r for r in path_box.get_relation_set()
                  if r.get_relation_type() == Atspi.RelationType.LABELLED_BY]
        self.assertEqual([r.get_target(0).get_name() for r in labels], ["档名："])
        self.assertEqual(labels[0].get_target(0).get_role(), Atspi.Role.LABEL)

        # Every run of text the skins paint, other than the buttons' captions, reads in the
        # window's name or description.
        for window, said, module, captions in (
                (INTRO, intro_said[1] + intro_said[2], "intro_picture", []),
                (GUIDE, guide.get_name() + guide.get_description(), "guide_skin", GUIDE_BUTTONS),
                (PLAYER, player.get_name() + player.get_description(), "player_skin", PLAYER_BUTTONS)):
            for text in painted_texts(module):
                if text in captions or len(text) == 1:
                    continue
                with self.subTest(window=window, painted=text):
                    self.assertIn(compact(text), compact(said))

    def test_message_box_belongs_to_the_window_that_raised_it(self):
        s = self.session
        guide = self.guide()
        guide_x = s.x_window("Form1")
        guide_rect = s.x_geometry(guide_x)
        # (button, the box's title, its role: the help is information, not a warning; closed
        # by the keyboard or by the screen reader's press)
        for name, title, role, by_keyboard in (("帮助", "帮助", Atspi.Role.DIALOG, True),
                                               ("最小化", "注意", Atspi.Role.ALERT, False)):
            with self.subTest(button=name):
                self.press_answers(self.button(guide, name), name)
                box = self.message_box()
                self.assertEqual(box.get_name(), title)
                self.assertEqual(box.get_role(), role)
                box_x = wait_for(lambda: s.x_window(title), "the box's X window")
                self.assertEqual(s.x_transient_for(box_x), guide_x)
                # Placed over the guide window.
                x, y, w, h = s.x_geometry(box_x)
                gx, gy, gw, gh = guide_rect
                self.assertTrue(gx <= x + w // 2 <= gx + gw and gy <= y + h // 2 <= gy + gh,
                                (s.x_geometry(box_x), guide_rect))
                if by_keyboard:
                    wait_for(lambda: s.x_focus() == box_x, "the keyboard focus on the box")
                    s.x("xdotool", "key", "Return")
                    wait_for(lambda: self.open_message_box() is None, "the box to close")
                else:
                    self.close_message_box(box)
                wait_for(lambda: s.x_focus() == guide_x, "the keyboard focus back on the guide")
                wait_for(lambda: has_state(guide, Atspi.StateType.ACTIVE), "the guide active")
                pane = self.focused_in(guide)
                self.assertEqual(pane.get_name(), WALKTHROUGH_PANE)
                # What the user types next goes into the pane.
                before, caret = pane.get_text(0, -1), pane.get_caret_offset()
                s.x("xdotool", "type", "typed")
                expected = before[:caret] + "typed" + before[caret:]
                wait_for(lambda: pane.get_text(0, -1) == expected, "the typing in the pane")

        # The player's own boxes belong to the player.
        self.press_answers(self.button(guide, "沧澜版音乐播放器"), "沧澜版音乐播放器")
        player = s.window(PLAYER)
        player_x = wait_for(lambda: s.x_window(PLAYER), "the player's X window")
        self.press_answers(self.button(player, "播放"), "播放")
        box = self.message_box()
        # The player's boxes carry the player's title.
        box_x = wait_for(lambda: s.x_window(PLAYER, other_than=player_x), "the box's X window")
        self.assertEqual(s.x_transient_for(box_x), player_x)
        self.close_message_box(box)
        wait_for(lambda: s.x_focus() == player_x, "the keyboard focus back on the player")
        self.assertEqual(self.focused_in(player).get_name(), "磁盘")

        # Closing the player gives the focus back to the guide window.
        self.press_answers(self.button(player, "返回主界面"), "返回主界面")
        wait_for(lambda: s.x_focus() == guide_x, "the keyboard focus back on the guide")
        wait_for(lambda: has_state(guide, Atspi.StateType.ACTIVE), "the guide active")

    def test_the_pane_shown_takes_the_focus(self):
        s = self.session
        guide = self.guide()
        text = lambda pane: pane.get_text(0, pane.get_character_count())
        before = text(named(guide, WALKTHROUGH_PANE))
        # (button, the pane shown after it, whether the focus moves to another pane)
        for button, shown, moves in (("结局分析", TOPIC_PANE, True),
                                     ("支线剧情", TOPIC_PANE, False),
                                     ("官方攻略", WALKTHROUGH_PANE, True)):
            with self.subTest(button=button):
                s.events.clear()
                self.press_answers(self.button(guide, button), button)
                pane = wait_for(lambda: named(guide, shown, Atspi.Role.TEXT), shown)
                wait_for(lambda: has_state(pane, Atspi.StateType.FOCUSED), shown + " focused")
                pump()
                # One focus event, for the pane the user now sees.
                focus_names = [name for kind, name in s.events if kind == "focus:"]
                self.assertEqual(focus_names, [shown] if moves else [])
                self.assertEqual([c.get_name() for c in children(guide)
                                  if c.get_role() == Atspi.Role.TEXT], [shown])
                # What the focused pane reads is the text it now shows, from its beginning.
                now = text(pane)
                self.assertGreater(len(now), 100)
                self.assertNotEqual(now, before)
                self.assertEqual(pane.get_caret_offset(), 0)
                before = now

    def test_keys_alone_reach_every_button(self):
        """From the start, with keys alone: round the buttons, open a topic, open the player,
        play a file there and hear it, come back and close the program."""
        s = self.session
        s.events.clear()
        guide = self.guide()
        key = lambda *names: s.x("xdotool", "key", "--delay", "50", *names)
        said = lambda: [name for kind, name in s.events if kind == "focus:"]

        def focus_lands(name):
            wait_for(lambda: said() and said()[-1] == name,
                     "the focus on %s (heard: %s)" % (name, said()[-3:]))
            control = named(guide, name)
            self.assertTrue(has_state(control, Atspi.StateType.FOCUSABLE), name)
            self.assertTrue(has_state(control, Atspi.StateType.FOCUSED), name)

        # Tab goes round the buttons in reading order and back to the pane; Shift+Tab back.
        for name in GUIDE_BUTTONS + [WALKTHROUGH_PANE]:
            key("Tab")
            focus_lands(name)
        key("shift+Tab")
        focus_lands("沧澜版音乐播放器")
        # The arrows go to the neighbouring button; Return presses it, as a click does.
        for arrow, name in (("Up", "主题音乐欣赏"), ("Up", "官方秘籍"), ("Down", "主题音乐欣赏"),
                            ("Up", "官方秘籍"), ("Up", "游戏BUG"), ("Up", "支线剧情"),
                            ("Up", "官方攻略"), ("Up", "结局分析")):
            key(arrow)
            focus_lands(name)
        key("Return")
        topic = wait_for(lambda: named(guide, TOPIC_PANE, Atspi.Role.TEXT), TOPIC_PANE)
        endings = topic.get_text(0, -1)
        self.assertIn("结局", endings[:200])
        for arrow, name in (("Up", "赚钱大法"), ("Up", "帮助"), ("Right", "最小化"),
                            ("Right", "关闭"), ("Left", "最小化"), ("Left", "帮助")):
            key(arrow)
            focus_lands(name)
        # Tab in a pane moves on and types nothing.
        key("shift+Tab")
        focus_lands(TOPIC_PANE)
        key("Tab")
        focus_lands("帮助")
        self.assertEqual(named(guide, TOPIC_PANE).get_text(0, -1), endings)

        # Space on the player's button opens the player, which has the focus on its drive list.
        key("shift+Tab", "shift+Tab")
        focus_lands("沧澜版音乐播放器")
        key("space")
        player = s.window(PLAYER)
        wait_for(lambda: has_state(named(player, "磁盘"), Atspi.StateType.FOCUSED), "the drive list")
        # The file list: the tone, chosen and played with Return.
        key("Tab", "Down", "Return")
        path_box = named(player, "档名：", Atspi.Role.TEXT)
        wait_for(lambda: path_box.get_text(0, -1).endswith("tone.mp3"), "the tone in the path box")
        wait_for(lambda: s.loudness_at_sink() > 0.2, "the tone at the sink")
        key("alt+e")
        wait_for(lambda: self.session.x_window(PLAYER) is None, "the player to close")
        focus_lands("沧澜版音乐播放器")
        self.assertLess(s.loudness_at_sink(), 0.01)
        for name in reversed(GUIDE_BUTTONS[2:-1]):
            key("shift+Tab")
            focus_lands(name)
        key("Return")
        self.assertEqual(s.app_process.wait(30), 0)
        print("  focus heard along the walk: " + " > ".join(said()), file=sys.stderr)

    def test_line_boxes_say_their_focus_before_their_caret(self):
        """A screen reader hears of the focus on the path box and on the find field before
        anything else of them, and once: told of the caret or the selection first, Orca takes
        the box as focused without a word; told of the focus twice, it drops the first report
        as a duplicate and hears the caret first all the same."""
        s = self.session
        guide = self.guide()
        news = ("focus:", "object:state-changed:focused", "object:state-changed:focused:lost",
                "object:text-caret-moved", "object:text-selection-changed")
        heard = lambda name: [kind for kind, said in s.events if said == name and kind in news]
        focused = lambda name: "focus:" in heard(name)
        s.x("xdotool", "key", "ctrl+f")
        wait_for(lambda: focused("查找"), "the find field's focus")
        # Its text selected, as the keyboard's focus does, after the focus was told.
        wait_for(lambda: "object:text-selection-changed" in heard("查找"), "the find field's selection")
        self.assertEqual(heard("查找")[:2], ["object:state-changed:focused", "focus:"])
        self.assertEqual(heard("查找").count("object:state-changed:focused"), 1, heard("查找"))
        self.assertNotIn("object:state-changed:focused:lost", heard("查找"))
        s.x("xdotool", "key", "Escape")

        self.press_answers(self.button(guide, "沧澜版音乐播放器"), "沧澜版音乐播放器")
        player = s.window(PLAYER)
        wait_for(lambda: has_state(named(player, "磁盘"), Atspi.StateType.FOCUSED), "the drive list")
        s.x("xdotool", "key", "--delay", "100", "Tab", "Tab", "Tab")
        wait_for(lambda: focused("档名："), "the path box's focus")
        wait_for(lambda: "object:text-selection-changed" in heard("档名："), "the path box's selection")
        self.assertEqual(heard("档名：")[:2], ["object:state-changed:focused", "focus:"])
        self.assertEqual(heard("档名：").count("object:state-changed:focused"), 1, heard("档名："))
        self.assertNotIn("object:state-changed:focused:lost", heard("档名："))

    def test_player_reads_in_the_order_shown_and_hides_nothing(self):
        guide = self.guide()
        self.assertEqual([c.get_name() for c in children(guide)
                          if c.get_role() == Atspi.Role.PUSH_BUTTON], GUIDE_BUTTONS)
        self.press_answers(self.button(guide, "沧澜版音乐播放器"), "沧澜版音乐播放器")
        player = self.session.window(PLAYER)
        self.assertEqual([c.get_name() for c in children(player)
                          if c.get_role() == Atspi.Role.PUSH_BUTTON], PLAYER_BUTTONS)
        # Every control in the tree is one the user can see; the folder list holds its folders,
        # down to the current one, and nothing else.
        folders = named(player, "文件夹", Atspi.Role.TREE)
        for parent in (guide, player, folders):
            for child in children(parent):
                with self.subTest(parent=parent.get_name(), control=child.get_name()):
                    self.assertTrue(has_state(child, Atspi.StateType.SHOWING))
        self.assertEqual(children(folders)[0].get_name(), "/")
        self.assertEqual(children(folders)[-1].get_name(), "music")
        self.assertTrue(has_state(children(folders)[-1], Atspi.StateType.SELECTED))
        # The closed drive list holds no items; opened, it shows them.
        drives = named(player, "磁盘", Atspi.Role.COMBO_BOX)
        self.assertEqual(drives.get_child_count(), 0)
        self.press_answers(drives, "磁盘")
        items = wait_for(lambda: [d for d in session.descendants(drives)
                                  if d.get_role() == Atspi.Role.LIST_ITEM], "the drives")
        self.assertTrue(all(has_state(item, Atspi.StateType.SHOWING) for item in items))
        self.press_answers(drives, "磁盘")
        wait_for(lambda: drives.get_child_count() == 0, "the drive list to close")


if __name__ == "__main__":
    unittest.main()
