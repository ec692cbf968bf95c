/*
 * Converts between Qt keys and a 16-bit shortcut value built on virtual-key codes, holds the
 * global command table, and implements the override entries of TSyntKeyMapping. The table is built
 * on first use from the editor's commands, ten toggle-bookmark entries, ten goto-bookmark entries
 * and the rest; RegisterEditorCommand then adds entries or replaces them in place. A mapping
 * stores entries on top of the table. ShortCutsOf merges the two, and CommandOf and Reserves go
 * through it, so an entry wins over the defaults. Text and SetText write and read the entries as
 * "(command;first;second)" groups, and each change to the entries emits Changed.
 */
#include "ui/editor/keymapping.h"

#include <QKeyEvent>

#include <climits>

namespace {

struct TVirtualKey {
  int Vk;
  Qt::Key Key;
};

// Keys whose virtual-key code differs from Qt's code; letters and digits share theirs. Each
// code appears once, so that a key read back is the key that was written.
const TVirtualKey VirtualKeys[] = {
    {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},      {0x0D, Qt::Key_Return},     {0x13, Qt::Key_Pause},
    {0x1B, Qt::Key_Escape},    {0x20, Qt::Key_Space},    {0x21, Qt::Key_PageUp},     {0x22, Qt::Key_PageDown},
    {0x23, Qt::Key_End},       {0x24, Qt::Key_Home},     {0x25, Qt::Key_Left},       {0x26, Qt::Key_Up},
    {0x27, Qt::Key_Right},     {0x28, Qt::Key_Down},     {0x2D, Qt::Key_Insert},     {0x2E, Qt::Key_Delete},
    {0x6A, Qt::Key_Asterisk},  {0x6B, Qt::Key_Plus},     {0xBA, Qt::Key_Semicolon},
    {0xBB, Qt::Key_Equal},     {0xBC, Qt::Key_Comma},    {0xBD, Qt::Key_Minus},      {0xBE, Qt::Key_Period},
    {0xBF, Qt::Key_Slash},     {0xC0, Qt::Key_QuoteLeft}, {0xDB, Qt::Key_BracketLeft}, {0xDC, Qt::Key_Backslash},
    {0xDD, Qt::Key_BracketRight}, {0xDE, Qt::Key_Apostrophe},
};

// Letters and digits share their codes (Qt::Key_A is 0x41). F1 to F24 map to 0x70 to 0x87, so F3
// gives 0x72. Keypad Enter and Backtab fold onto the Return and Tab codes. Any unlisted key gives
// 0.
int vkFromKey(int key)
{
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
    return key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
    return 0x70 + (key - Qt::Key_F1);
  if (key == Qt::Key_Enter)
    return 0x0D;
  if (key == Qt::Key_Backtab)
    return 0x09;
  for (const TVirtualKey &v : VirtualKeys)
    if (v.Key == key)
      return v.Vk;
  return 0;
}

// The inverse mapping. Because of the folding above, 0x0D always reads back as Key_Return and 0x09
// as Key_Tab.
int keyFromVk(int vk)
{
  if ((vk >= 0x41 && vk <= 0x5A) || (vk >= 0x30 && vk <= 0x39))
    return vk;
  if (vk >= 0x70 && vk <= 0x87)
    return Qt::Key_F1 + (vk - 0x70);
  for (const TVirtualKey &v : VirtualKeys)
    if (v.Vk == vk)
      return v.Key;
  return 0;
}

TEditorCommandEntry entry(int command, const char *name, const char *key, const char *description, bool native = false)
{
  TEditorCommandEntry e;
  e.Command = command;
  e.Name = QString::fromLatin1(name);
  // Only the first key combination of the text is used. A null key gives no shortcut, and
  // ShortCut2 stays 0 for every built-in entry.
  e.ShortCut = key ? ShortCutFromKey(QKeySequence(QString::fromLatin1(key))[0]) : 0;
  e.Description = QString::fromLatin1(description);
  e.EditorNative = native;
  return e;
}

std::vector<TEditorCommandEntry> &table()
{
  // The editor's own commands. Numbers 350, 351, 560, 561 and 564 are fixed by the mapping
  // texts in use; the others are this editor's and must not change once released.
  static std::vector<TEditorCommandEntry> commands = [] {
    std::vector<TEditorCommandEntry> t = {
        entry(600, "Undo", "Ctrl+Z", "Undo", true),
        entry(601, "Redo", "Ctrl+Shift+Z", "Redo", true),
        entry(602, "Copy", "Ctrl+C", "Copy", true),
        entry(603, "Cut", "Ctrl+X", "Cut", true),
        entry(604, "Paste", "Ctrl+V", "Paste", true),
        entry(605, "Clear", "Ctrl+Del", "Clear", true),
        entry(606, "Copy As RTF", nullptr, "Copy As RTF"),
        entry(607, "Select All", "Ctrl+A", "Select All", true),
        entry(ecIndentCommand, "&Indent", "Ctrl+Tab", "Indent selected block"),
        entry(ecUnindentCommand, "&Unindent", "Shift+Tab", "Unindent selected block"),
        entry(608, "Sort Ascending", nullptr, "Ascending"),
        entry(609, "Sort Descending", nullptr, "Descending"),
        entry(ecCommentLinesCommand, "Comment lines", nullptr, "Comment selected lines"),
        entry(ecUncommentLinesCommand, "Uncomment lines", nullptr, "Uncomment selected lines"),
        entry(610, "Drop marker", "Alt+Home", "Drop marker"),
        entry(611, "Collect marker", "Alt+End", "Collect marker"),
        entry(612, "Swap marker", "Shift+Alt+Home", "Swap marker"),
    };
    // Bookmark n gets command 620+n (toggle, Ctrl+Shift+n) and 630+n (goto, Ctrl+n). Bookmark 3,
    // for example, gives 623 on Ctrl+Shift+3 and 633 on Ctrl+3. The byte arrays keep the Latin-1
    // text alive while entry copies it.
    for (int n = 0; n <= 9; ++n) {
      const QByteArray toggle = QStringLiteral("Toggle Bookmark %1").arg(n).toLatin1();
      const QByteArray toggleKey = QStringLiteral("Ctrl+Shift+%1").arg(n).toLatin1();
      t.push_back(entry(620 + n, toggle.constData(), toggleKey.constData(), toggle.constData()));
    }
    for (int n = 0; n <= 9; ++n) {
      const QByteArray go = QStringLiteral("Goto Bookmark %1").arg(n).toLatin1();
      const QByteArray goKey = QStringLiteral("Ctrl+%1").arg(n).toLatin1();
      t.push_back(entry(630 + n, go.constData(), goKey.constData(), go.constData()));
    }
    const TEditorCommandEntry rest[] = {
        entry(640, "Jump to matching bracket", "Ctrl+[", "Jump to matching bracket"),
        entry(641, "Search Prior", "Shift+F3", "Search Prior"),
        entry(642, "Find Current Word Next", "Ctrl+Shift+Down", "Find Current Word Next"),
        entry(643, "Find Current Word Prior", "Ctrl+Shift+Up", "Find Current Word Prior"),
        entry(ecGotoLineCommand, "Go to line number", "Alt+G", "Go to Line Number"),
        entry(644, "Show non printed", nullptr, "Show non printed"),
        entry(645, "Word wrap", nullptr, "Word wrap"),
        entry(646, "Full Expand", nullptr, "Full Expand"),
        entry(647, "Full Collapse", nullptr, "Full Collapse"),
        entry(648, "Collapse Selection", nullptr, "Collapse Selection"),
        entry(649, "Toggle Collapse", "Ctrl+=", "Toggle Collapse"),
    };
    t.insert(t.end(), std::begin(rest), std::end(rest));
    return t;
  }();
  return commands;
}

// A trimmed decimal or hexadecimal field; false when it is not a number in range.
bool readField(const QString &text, int base, int low, int high, int &value)
{
  const QString t = text.trimmed();
  // A leading '+' is always refused, and a '-' in a hex field. A decimal command number may be
  // negative.
  if (t.isEmpty() || t.startsWith(QLatin1Char('+')) || (base == 16 && t.startsWith(QLatin1Char('-'))))
    return false;
  bool ok = false;
  // The field is parsed as a 64-bit value, so an oversized number like 99999999999 fails the range
  // check instead of wrapping.
  const qlonglong v = t.toLongLong(&ok, base);
  if (!ok || v < low || v > high)
    return false;
  value = int(v);
  return true;
}

} // namespace

int ShortCutFromKey(QKeyCombination key)
{
  const int vk = vkFromKey(key.key());
  if (!vk)
    return 0;
  int value = vk;
  const Qt::KeyboardModifiers mods = key.keyboardModifiers();
  // Backtab counts as Shift even without the modifier, so it gives 0x09|0x2000 = 0x2009.
  // Ctrl+Alt+N gives 0x4E|0x4000|0x8000 = 0xC04E. Meta is not encoded.
  if (mods & Qt::ShiftModifier || key.key() == Qt::Key_Backtab)
    value |= scShift;
  if (mods & Qt::ControlModifier)
    value |= scCtrl;
  if (mods & Qt::AltModifier)
    value |= scAlt;
  return value;
}

int ShortCutFromKeyEvent(const QKeyEvent *event)
{
  if (!event)
    return 0;
  // The keypad modifier is dropped, so a keypad key gives the same value as its main-keyboard key;
  // keypad '*' gives 0x6A.
  return ShortCutFromKey(QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
}

QKeySequence KeyFromShortCut(int shortCut)
{
  const int key = keyFromVk(shortCut & 0xFF);
  // Only the low byte picks the key. A value of 0 or less, or above 16 bits, gives an empty
  // sequence; 0x2009 reads back as Shift+Tab.
  if (!key || shortCut <= 0 || shortCut > 0xFFFF)
    return {};
  Qt::KeyboardModifiers mods;
  if (shortCut & scShift)
    mods |= Qt::ShiftModifier;
  if (shortCut & scCtrl)
    mods |= Qt::ControlModifier;
  if (shortCut & scAlt)
    mods |= Qt::AltModifier;
  return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

QString ShortCutText(int shortCut)
{
  return KeyFromShortCut(shortCut).toString(QKeySequence::NativeText);
}

const std::vector<TEditorCommandEntry> &EditorCommandTable() { return table(); }

void RegisterEditorCommand(const TEditorCommandEntry &e)
{
  // The search goes by command number, and a replacement keeps its place, so the table order does
  // not change.
  for (TEditorCommandEntry &existing : table())
    if (existing.Command == e.Command) {
      existing = e;
      return;
    }
  table().push_back(e);
}

const TEditorCommandEntry *FindEditorCommand(int command)
{
  for (const TEditorCommandEntry &e : table())
    if (e.Command == command)
      return &e;
  return nullptr;
}

// ---------------------------------------------------------------------------------------

void TSyntKeyMapping::Assign(const TSyntKeyMapping &other)
{
  // Assigning a mapping to itself changes nothing and emits no Changed.
  if (&other == this)
    return;
  FItems = other.FItems;
  emit Changed();
}

void TSyntKeyMapping::Clear()
{
  FItems.clear();
  emit Changed();
}

QString TSyntKeyMapping::Text() const
{
  QString text;
  // Bookmark 3's toggle under its defaults would read "(623;6033;0)": Ctrl+Shift+'3' is
  // 0x33|0x4000|0x2000.
  for (const TKeyMappingItem &item : FItems)
    text += QStringLiteral("(%1;%2;%3)")
                .arg(item.Command)
                .arg(QString::number(item.ShortCut, 16).toUpper(), QString::number(item.ShortCut2, 16).toUpper());
  return text;
}

void TSyntKeyMapping::SetText(const QString &text)
{
  FItems.clear();
  qsizetype pos = 0;
  // Reading stops after MaxItems kept entries (merged duplicates do not count) or at the first
  // bracket left unclosed; text outside the brackets is ignored.
  while (int(FItems.size()) < MaxItems) {
    const qsizetype open = text.indexOf(QLatin1Char('('), pos);
    if (open < 0)
      break;
    const qsizetype close = text.indexOf(QLatin1Char(')'), open + 1);
    if (close < 0)
      break;
    pos = close + 1;
    const QString item = text.mid(open + 1, close - open - 1);
    const qsizetype first = item.indexOf(QLatin1Char(';'));
    const qsizetype second = first < 0 ? -1 : item.indexOf(QLatin1Char(';'), first + 1);
    TKeyMappingItem read;
    // An item needs two semicolons; the command must lie within half the int range, and both
    // shortcuts within 0 to 0xFFFF.
    if (second < 0 || !readField(item.left(first), 10, INT_MIN / 2, INT_MAX / 2, read.Command) ||
        !readField(item.mid(first + 1, second - first - 1), 16, 0, 0xFFFF, read.ShortCut) ||
        !readField(item.mid(second + 1), 16, 0, 0xFFFF, read.ShortCut2))
      continue;
    // A command named twice keeps its last values in its first place.
    bool merged = false;
    for (TKeyMappingItem &existing : FItems)
      if (existing.Command == read.Command) {
        existing = read;
        merged = true;
      }
    if (!merged)
      FItems.push_back(read);
  }
  // Emitted once, even when the text held no readable item.
  emit Changed();
}

const TKeyMappingItem *TSyntKeyMapping::Find(int command) const
{
  for (const TKeyMappingItem &item : FItems)
    if (item.Command == command)
      return &item;
  return nullptr;
}

void TSyntKeyMapping::ShortCutsOf(int command, int &first, int &second) const
{
  // An entry overrides the defaults even with zeros, so an entry of (x;0;0) takes both keys away
  // from command x.
  if (const TKeyMappingItem *item = Find(command)) {
    first = item->ShortCut;
    second = item->ShortCut2;
  } else if (const TEditorCommandEntry *e = FindEditorCommand(command)) {
    first = e->ShortCut;
    second = e->ShortCut2;
  } else {
    first = second = 0;
  }
}

int TSyntKeyMapping::ShortCutOf(int command) const
{
  int first, second;
  ShortCutsOf(command, first, second);
  return first;
}

void TSyntKeyMapping::SetShortCuts(int command, int first, int second)
{
  for (TKeyMappingItem &item : FItems)
    if (item.Command == command) {
      item.ShortCut = first;
      item.ShortCut2 = second;
      emit Changed();
      return;
    }
  const TEditorCommandEntry *e = FindEditorCommand(command);
  // A value equal to the defaults adds no entry. An existing entry set back to the defaults stays
  // in the list; it is changed above and emits Changed.
  if (e && e->ShortCut == first && e->ShortCut2 == second)
    return;
  FItems.push_back({command, first, second});
  emit Changed();
}

int TSyntKeyMapping::CommandOf(int shortCut, int except) const
{
  if (!shortCut)
    return 0;
  // Only table commands are searched, in table order; an entry for a command missing from the
  // table is never found. Skipping except lets a caller look for a clash with any command but the
  // one being edited.
  for (const TEditorCommandEntry &e : EditorCommandTable()) {
    if (e.Command == except)
      continue;
    int first, second;
    ShortCutsOf(e.Command, first, second);
    if (first == shortCut || second == shortCut)
      return e.Command;
  }
  return 0;
}

bool TSyntKeyMapping::Reserves(int shortCut) const
{
  if (!shortCut)
    return false;
  for (const TEditorCommandEntry &e : EditorCommandTable()) {
    int first, second;
    ShortCutsOf(e.Command, first, second);
    if (first != shortCut && second != shortCut)
      continue;
    // A native command still holding this key as its own default leaves the key to the editor. For
    // example, Ctrl+C on Copy is not reserved, but the loop goes on, so another command given the
    // same key still reserves it.
    if (e.EditorNative && (shortCut == e.ShortCut || shortCut == e.ShortCut2))
      continue;
    return true;
  }
  return false;
}
