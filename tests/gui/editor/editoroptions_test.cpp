/*
 * Checks the editor options object: its starting values, which options count as stored, how
 * SetValue refuses unknown names and out-of-range values, and a round trip through an editor. In
 * the round trip, values set on one object are pushed into the frame's editor by ApplyTo and
 * pulled into a second object by ReadFrom, so each changed option must survive both directions.
 */
#include "fakeowner.h"

#include "ui/editor/syneditoroptionsproxy.h"

TEST(EditorOptions, InitialValuesAndWhatSaveWrites) {
  TSynEditorOptionsProxy o;
  EXPECT_EQ(o.objectName(), "Editor");
  EXPECT_EQ(o.PropertyNames().size(), 12 + 23 + 6 + 7);
  EXPECT_TRUE(o.Value("AutoIndentMode").toBool());
  EXPECT_FALSE(o.Value("WordWrap").toBool());
  EXPECT_EQ(o.Value("TabMode").toInt(), TSynEditorOptionsProxy::tmSpaces);
  EXPECT_EQ(o.Value("TabStops").toString(), "4");
  // GutterWidth starts at 46 against a declared default of 45, so it is written
  EXPECT_EQ(o.Value("GutterWidth").toInt(), 46);
  EXPECT_TRUE(o.IsStored("GutterWidth"));
  EXPECT_FALSE(o.IsStored("RightMargin"));
  EXPECT_FALSE(o.IsStored("AutoIndentMode"));
  EXPECT_TRUE(o.IsStored("TabStops"));
  EXPECT_TRUE(o.IsStored("Font"));
  // IsStored follows the current value rather than a fixed list: RightMargin is not stored at its
  // default, but is stored once changed to 100.
  ASSERT_TRUE(o.SetValue("RightMargin", 100));
  EXPECT_TRUE(o.IsStored("RightMargin"));
  EXPECT_FALSE(o.SetValue("NoSuchOption", true));
  // TabMode takes only its listed modes, so 9 is refused.
  EXPECT_FALSE(o.SetValue("TabMode", 9));
}

TEST(EditorOptions, ApplyToAndReadFromRoundTrip) {
  TECSyntaxMemoFrame frame;
  frame.SetLexerByName(QStringLiteral("VB script"));
  TSynEditorOptionsProxy o;
  const QVariantMap changes = {{"AutoIndentMode", false}, {"WordWrap", true},       {"RightMargin", 100},
                               {"BlockIndent", 3},        {"TabStops", "8"},        {"TabMode", int(TSynEditorOptionsProxy::tmTabChar)},
                               {"ShowRightMargin", false}, {"FloatMarkers", true},  {"UndoLimit", 50},
                               {"DrawCurLineFocus", true}, {"ReplaceMode", true}};
  for (auto it = changes.begin(); it != changes.end(); ++it)
    ASSERT_TRUE(o.SetValue(it.key(), it.value())) << it.key().toStdString();
  o.ApplyTo(frame.ScriptText);
  TSyntaxMemo *e = frame.ScriptText;
  EXPECT_FALSE(e->autoIndent());
  EXPECT_EQ(e->wrapMode(), QsciScintilla::WrapWord);
  EXPECT_EQ(e->edgeColumn(), 100);
  // ShowRightMargin false turns the edge off, while the column of 100 set by RightMargin is still
  // kept.
  EXPECT_EQ(e->edgeMode(), QsciScintilla::EdgeNone);
  EXPECT_EQ(e->tabWidth(), 8);
  EXPECT_TRUE(e->indentationsUseTabs());
  EXPECT_TRUE(e->overwriteMode());
  TSynEditorOptionsProxy back;
  // ReadFrom fills a fresh object from the editor's state alone, so a match here means both
  // directions agree for every changed key.
  back.ReadFrom(e);
  for (auto it = changes.begin(); it != changes.end(); ++it)
    EXPECT_EQ(back.Value(it.key()), o.Value(it.key())) << it.key().toStdString();
  // a change made in the editor is read back
  e->setEdgeColumn(72);
  // ReadFrom can run again on the same object and takes the editor's current values.
  back.ReadFrom(e);
  EXPECT_EQ(back.Value("RightMargin").toInt(), 72);
}
