#pragma once
// The version block embedded in the program's file at build time, read back from the file.

#include <QString>

struct TFileInfo {
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTrademarks;
    QString OriginalFilename;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString PrivateBuild;
    QString SpecialBuild;
};

// Leaves every field unchanged when the file carries no version block; otherwise clears all
// twelve and copies those the block has.
void GetFileInfo(const QString& fileName, TFileInfo& info);
