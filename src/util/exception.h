#pragma once
// The program's exception base. Every failure inside the program is an exception of this
// family; the failure trace prints "<class name>:<message>", so each subclass names itself.

#include <QString>
#include <QByteArray>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message);
    ~Exception() override;

    // Name of the most derived class, e.g. "EznValidation". Subclasses override it
    // (ORVAL_DECLARE_EXCEPTION does that for the common case).
    virtual const char* className() const;

    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Declares a plain exception class `Name` derived from `Base` that reports its own name.
#define ORVAL_DECLARE_EXCEPTION(Name, Base)                        \
    class Name : public Base {                                     \
    public:                                                        \
        using Base::Base;                                          \
        const char* className() const override { return #Name; }  \
    }

// Class name of any caught exception: className() for the program's own exceptions, the
// demangled type name for the others (e.g. "std::runtime_error").
QString ExceptionClassName(const std::exception& e);

// Message of any caught exception: message() for the program's own, what() for the others.
QString ExceptionMessage(const std::exception& e);

// "<class name>:<message>", the text the trace and the application-wide handler use.
QString ExceptionText(const std::exception& e);
