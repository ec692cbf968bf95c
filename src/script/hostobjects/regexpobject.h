#pragma once
// VBScript's RegExp object (Pattern, IgnoreCase, Global, Multiline, Test, Execute, Replace)
// and its Matches, Match and SubMatches objects, over the shared regular-expression engine.

#include "script/hostobjects/hostobject.h"
#include "script/regex/regex.h"

#include <memory>

namespace orval::script::host {

class RegExpObject : public Dispatch {
public:
    QString typeName() const override { return QStringLiteral("IRegExp2"); }
    Variant invoke(const QString& name, unsigned kinds, Args& args) override;
    std::vector<InspectMember> inspect() override;

private:
    const regex::Regex& compiled();
    // All matches (one unless Global), in order.
    std::vector<regex::Match> matches(const QString& input, bool all);
    QString replace(const QString& input, const Variant& replacement);

    QString pattern_;
    bool ignoreCase_ = false;
    bool global_ = false;
    bool multiline_ = false;
    std::shared_ptr<regex::Regex> regex_; // for the settings it was compiled with
};

class MatchObject : public Dispatch {
public:
    MatchObject(QString value, int firstIndex, std::vector<Variant> subMatches)
        : value_(std::move(value)), firstIndex_(firstIndex), subMatches_(std::move(subMatches)) {}
    QString typeName() const override { return QStringLiteral("IMatch2"); }
    Variant invoke(const QString& name, unsigned kinds, Args& args) override;
    std::vector<InspectMember> inspect() override;

private:
    QString value_;
    int firstIndex_;
    std::vector<Variant> subMatches_;
};

} // namespace orval::script::host
