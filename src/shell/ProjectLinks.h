#pragma once
// Where the program's home is: the one project address the About box links to and the
// download button of Check Update opens, the support address, and the address of the
// update-information file. Each comes from the build (ORVALER_PROJECT_URL and friends) and
// can be changed per user in the settings store, key "Options\Update".

#include <QString>
#include <QUrl>

QString ProjectLinksKey();

// The project's home page.
QUrl ProjectAddress();
// The support mail address (without "mailto:").
QString SupportAddress();
// The update-information file: the setting "UpdateAddress", otherwise "update.json" below
// the project address. A plain path counts as a local file.
QUrl UpdateAddress();

// The version this build reports, e.g. "1.0.0".
QString ProgramVersion();
