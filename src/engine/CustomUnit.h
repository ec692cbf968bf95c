#pragma once
// A script unit as the rest of the program sees it: one script document with a display
// name and a line map. Units are compared by identity.

#include "engine/KyParser.h"

#include <QString>

#include <memory>

class TCustomUnit {
public:
    TCustomUnit()
        : m_parser(std::make_unique<TOrvalParser>())
    {
    }
    virtual ~TCustomUnit() = default;
    TCustomUnit(const TCustomUnit&) = delete;
    TCustomUnit& operator=(const TCustomUnit&) = delete;

    const QString& Name() const { return m_name; }
    // The file path or address of the document; empty for units that have none.
    virtual QString FileName() const { return QString(); }

    // Reads the unit's text again from its document.
    virtual void GetText(QString& text) = 0;
    // The line map, brought up to date with the editor's lines when it can be.
    virtual TOrvalParser* GetParser() = 0;

protected:
    QString m_name;
    std::unique_ptr<TOrvalParser> m_parser;
};
