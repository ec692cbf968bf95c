#pragma once
// MSXML2.XMLHTTP, MSXML2.ServerXMLHTTP and WinHttp.WinHttpRequest.5.1 on Qt Network.
//
// Each request object runs its transfers on a thread of its own, so a synchronous send
// waits (in slices, ending early when the host stops the script) while the transfer
// proceeds, and an asynchronous one goes on while the script runs. State changes reach
// onreadystatechange on the script's thread: during a synchronous send, whenever the
// script reads the object's state, in waitForResponse and while it sleeps in WScript.Sleep.
// Redirects are followed (WinHttp: unless option 6 turns them off); HTTPS checks the
// server against the system's certificates. A response larger than 256 MB is refused.
// Errors carry the numbers the platform's request objects use (0x80072EE2 timed out,
// 0x80072EFD cannot connect, 0x80072EE7 name not resolved, 0x8000000A not yet available).

#include "script/hostobjects/hostobject.h"

#include <memory>

namespace orval::script::host {

struct HttpExchange;
struct HttpPending;
class HttpWorker;

class HttpRequest : public Dispatch {
public:
    enum class Kind { XmlHttp, ServerXmlHttp, WinHttp };
    explicit HttpRequest(Kind kind);
    ~HttpRequest() override;

    QString typeName() const override;
    Variant invoke(const QString& name, unsigned kinds, Args& args) override;
    std::vector<InspectMember> inspect() override;

private:
    void open(const QString& method, const QString& url, bool async);
    void send(const Variant& body);
    // Waits for the running transfer; false when `ms` (-1: no limit) ran out first.
    bool wait(int ms);
    // Calls onreadystatechange for every state reached since the last call.
    void deliver();
    void requireDone() const;
    void raiseFailure() const;
    QString responseText() const;

    Kind kind_;
    std::unique_ptr<HttpPending> pending_; // between open and send
    std::shared_ptr<HttpExchange> exchange_;
    std::unique_ptr<HttpWorker> worker_;
    Variant handler_;
    int reportedState_ = 0;
    bool delivering_ = false;
    int pumpId_ = 0;
    int32_t receiveTimeout_ = 30000;
    int32_t connectTimeout_ = 60000;
    bool followRedirects_ = true;
    QString userAgent_;
};

} // namespace orval::script::host
