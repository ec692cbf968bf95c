#pragma once
// The editor component's command table and the key mapping that all editors share.
//
// A shortcut value is 16 bits wide: the low byte is a Windows virtual-key code, 0x2000 adds
// Shift, 0x4000 Ctrl and 0x8000 Alt; 0 is no shortcut. Keeping that form (rather than Qt's key
// codes) is what lets a mapping text written by one version be read by any other.

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <vector>

class QKeyEvent;

enum : int { scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000 };

// Shortcut value <-> Qt key. A key without a virtual-key code gives 0.
int ShortCutFromKey(QKeyCombination key);
int ShortCutFromKeyEvent(const QKeyEvent *event);
QKeySequence KeyFromShortCut(int shortCut);
// The text the user reads ("Ctrl+Alt+N"); empty for 0.
QString ShortCutText(int shortCut);

struct TEditorCommandEntry {
  int Command = 0;
  QString Name;
  int ShortCut = 0;
  int ShortCut2 = 0;
  QString Description;
  // One of the editor's plain editing commands that the editor performs the same way on its
  // own (copy, undo, ...): under its default key the editor keeps that key.
  bool EditorNative = false;
};

// The global command table: the editor's own commands first, then whatever was registered.
const std::vector<TEditorCommandEntry> &EditorCommandTable();
// Adds an entry, or replaces the entry with the same number where it stands.
void RegisterEditorCommand(const TEditorCommandEntry &entry);
const TEditorCommandEntry *FindEditorCommand(int command);

// The editor's own command numbers that other code binds to.
enum : int {
  ecIndentCommand = 350,
  ecUnindentCommand = 351,
  ecCommentLinesCommand = 560,
  ecUncommentLinesCommand = 561,
  ecGotoLineCommand = 564,
};

struct TKeyMappingItem {
  int Command = 0;
  int ShortCut = 0;
  int ShortCut2 = 0;
  bool operator==(const TKeyMappingItem &) const = default;
};

// Override entries on top of the command table: a command with an entry takes the entry's two
// shortcuts (0 included), any other keeps its defaults.
class TSyntKeyMapping : public QObject {
  Q_OBJECT
public:
  explicit TSyntKeyMapping(QObject *parent = nullptr) : QObject(parent) {}

  // A text from the registry is read with bounds: no more entries than this are kept.
  static constexpr int MaxItems = 4096;

  const std::vector<TKeyMappingItem> &Items() const { return FItems; }
  void Assign(const TSyntKeyMapping &other);
  void Clear();

  // "(number;first;second)" per entry, numbers in decimal, shortcuts in upper-case hex.
  QString Text() const;
  // Replaces all entries with those of the text; items that cannot be read are skipped.
  void SetText(const QString &text);

  const TKeyMappingItem *Find(int command) const;
  // The shortcuts the command has under this mapping: its entry's, else the table's defaults.
  void ShortCutsOf(int command, int &first, int &second) const;
  int ShortCutOf(int command) const;
  // Gives the command these shortcuts: an existing entry is changed where it stands; a command
  // without one gets a new entry unless the values are its defaults.
  void SetShortCuts(int command, int first, int second);
  // The first command of the table that has the shortcut (first or second), or 0.
  int CommandOf(int shortCut, int except = 0) const;
  // Whether a key pressed in an editor belongs to a command rather than to the editor itself.
  bool Reserves(int shortCut) const;

signals:
  void Changed();

private:
  std::vector<TKeyMappingItem> FItems;
};
