// Waits that scripts start (a synchronous HTTP request, reading a program's output) end when
// the host stops the script, and objects released in the middle of one end it cleanly.

#include "invoke_helpers.h"
#include "loopback_http_server.h"

#include "script/hostobjects/hostenvironment.h"

#include <QElapsedTimer>

using namespace hosttest;
using orval::script::host::HostEnvironment;
using orval::script::host::setHostEnvironment;

namespace {

class Waits : public ::testing::Test {
protected:
    void TearDown() override { setHostEnvironment({}); }
    void stopAtOnce()
    {
        HostEnvironment env;
        env.stopRequested = [] { return true; };
        setHostEnvironment(env);
    }
};

TEST_F(Waits, StoppingEndsASynchronousRequest)
{
    LoopbackHttpServer server;
    for (const char* progId : {"MSXML2.XMLHTTP", "WinHttp.WinHttpRequest.5.1"}) {
        SCOPED_TRACE(progId);
        Ref<Dispatch> request = create(progId);
        call(request, "open", {u"GET", server.url("/silent"), false});
        stopAtOnce();
        EXPECT_EQ(errorOf([&] { call(request, "send"); }), int(0x80004004u));
        setHostEnvironment({});
    }
}

TEST_F(Waits, ReleasingARequestInFlightEndsIt)
{
    LoopbackHttpServer server;
    {
        Ref<Dispatch> request = create("MSXML2.ServerXMLHTTP");
        call(request, "open", {u"GET", server.url("/silent"), true});
        call(request, "send");
        EXPECT_FALSE(call(request, "waitForResponse", {0.05}).toBool());
    }
    // The same server still answers the next request.
    Ref<Dispatch> request = create("MSXML2.ServerXMLHTTP");
    call(request, "open", {u"GET", server.url("/hello"), false});
    call(request, "send");
    EXPECT_EQ(call(request, "responseText").toString(), QStringLiteral("hello world"));
}

TEST_F(Waits, StoppingEndsReadingAProgramsOutput)
{
    Ref<Dispatch> shell = create("WScript.Shell");
    const Variant exec = call(shell, "Exec", {u"sleep 60"});
    stopAtOnce();
    // Nothing came and nothing will: the read ends instead of waiting for the program.
    EXPECT_TRUE(call(call(exec, "StdOut"), "AtEndOfStream").toBool());
}

} // namespace
