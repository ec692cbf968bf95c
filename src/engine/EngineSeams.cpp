/*
 * Storage for the engine's seams: an unowned source manager pointer, nullptr until installed, and
 * two hooks.
 */
#include "engine/EngineSeams.h"

namespace {
IEngineSourceManager* g_sourceManager = nullptr;
}

void SetEngineSourceManager(IEngineSourceManager* manager)
{
    g_sourceManager = manager;
}

IEngineSourceManager* EngineSourceManager()
{
    return g_sourceManager;
}

std::function<void()> BringApplicationToFrontHook;
std::function<void()> ShowCreateMDMErrorHook;
