/*
 * Gives the program's own exceptions a stored message with its UTF-8 form, which what() returns,
 * and a class name that subclasses report. The free functions build the trace text for any
 * std::exception.
 */
#include "util/exception.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

Exception::Exception(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8())
{
}

Exception::~Exception() = default;

const char* Exception::className() const
{
    return "Exception";
}

QString ExceptionClassName(const std::exception& e)
{
    if (auto own = dynamic_cast<const Exception*>(&e))
        return QString::fromLatin1(own->className());
    // Other exceptions use the RTTI name, demangled when possible and falling back to the raw name
    // when demangling fails.
    const char* mangled = typeid(e).name();
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, so it is released with free.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
}

QString ExceptionMessage(const std::exception& e)
{
    if (auto own = dynamic_cast<const Exception*>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

QString ExceptionText(const std::exception& e)
{
    return ExceptionClassName(e) + QLatin1Char(':') + ExceptionMessage(e);
}
