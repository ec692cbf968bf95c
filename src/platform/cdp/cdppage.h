// A page's document: the page's own text, in which its inline <script> blocks stand at
// the lines the runtime reports for them. The runtime numbers an inline script's
// positions from the start of its page, so breakpoints and stops need no translation;
// only the text and the statements of a range have to be gathered from the page's scripts.
#pragma once

#include "platform/cdp/cdptarget.h"

namespace orval::platform::cdp {

// The id of the entry that stands for the page at this address among a target's scripts.
QString PageEntryId(const QString& url);

// Loads a page entry's text: the page as the browser received it (once it loaded) or as
// the file the user opened holds it, when its inline scripts stand in it where the
// runtime says; otherwise the scripts alone, each at its place. Only the browser is asked
// for anything else: the debugger never fetches or opens an address a page names.
bool LoadPageText(CdpTarget& target, CdpScript* page, HRESULT* hr);

// After the page loaded: texts put together from the scripts are replaced by the page's
// own, and the debuggers that show them are told.
void RefreshPageTexts(CdpTarget& target);
// The same for one page whose text was put together before another of its scripts came.
void RefreshPageText(CdpTarget& target, const QString& pageId);

// The places where the runtime can stop in a page between two positions (lines and
// columns of the page), from every inline script that overlaps them, in text order.
struct PageLocation {
    QString scriptId;
    int line;
    int column;
};
HRESULT PageLocations(CdpTarget& target, const CdpScript& page, int startLine, int startColumn, int endLine,
                      int endColumn, qsizetype max, QList<PageLocation>* out);

} // namespace orval::platform::cdp
