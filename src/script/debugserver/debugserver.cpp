/*
 * Forwards each public call of DebugServer to the DebugServerCore it owns, and registers the
 * server as the engine's debug listener so that breaks and newly added documents reach that core
 * too. The listener is installed in the constructor, so it is in place from the moment the server
 * exists. Destruction removes the registration first and then shuts the core down.
 */
#include "script/debugserver/debugserver.h"

#include "script/debugserver/announcer.h"
#include "script/debugserver/debugservercore.h"

#include "platform/protocol/mdmdirectory.h"

namespace orval::script {

DebugServer::DebugServer(ScriptEngine& engine, Options options)
    : engine_(engine), options_(std::move(options)), core_(std::make_unique<DebugServerCore>(engine, options_))
{
    engine_.debugController().setListener(this);
}

DebugServer::~DebugServer()
{
    // Another listener may have been installed since. Only this server's own registration is
    // cleared, so that other listener is left in place.
    if (engine_.debugController().listener() == this)
        engine_.debugController().setListener(nullptr);
    core_->shutdown();
}

void DebugServer::addDocument(Document* document)
{
    core_->addDocument(document);
}

bool DebugServer::publish(QString* error)
{
    return core_->publish(error);
}

bool DebugServer::waitForDebugger(int timeoutMs)
{
    return core_->waitForDebugger(timeoutMs);
}

void DebugServer::setWaiting(bool waiting)
{
    core_->setWaiting(waiting);
}

void DebugServer::breakAtNextStatement()
{
    core_->breakAtNextStatement();
}

bool DebugServer::debuggerConnected() const
{
    return core_->debuggerConnected();
}

bool DebugServer::stopped() const
{
    return core_->stopped();
}

void DebugServer::abortStop()
{
    core_->abortStop();
}

void DebugServer::shutdown(int exitCode)
{
    core_->shutdown(exitCode);
}

QString DebugServer::socketPath() const
{
    return core_->socketPath();
}

ResumeAction DebugServer::onBreak(const BreakInfo& info)
{
    return core_->onBreak(info);
}

void DebugServer::onDocumentAdded(Document* document)
{
    core_->addDocument(document);
}

bool DebugServer::debuggerRunning()
{
    return anyDebuggerRunning(protocol::mdm::directoryPath());
}

} // namespace orval::script
