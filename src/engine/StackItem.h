#pragma once
// One frame of a call stack as the engine reports it: the unit and line it stands on and
// the language of its script.

#include <QString>

class TCustomUnit;

class TCustomStackItem {
public:
    TCustomStackItem(TCustomUnit* unit, int line)
        : Unit(unit)
        , Line(line)
    {
    }
    TCustomUnit* Unit = nullptr;  // nullptr for a frame in a document that is no unit
    int Line = -1;                // counted from 0; -1 for none
};

class TKyStackItem : public TCustomStackItem {
public:
    TKyStackItem(TCustomUnit* unit, int line, const QString& language)
        : TCustomStackItem(unit, line)
        , Language(language)
    {
    }
    QString Language;
};
