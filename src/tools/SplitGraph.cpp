/*
 * Holds at most one engine and makes a fresh one for every build, so no state carries over between
 * splits.
 */
#include "SplitGraph.h"

#include "AviSplitEngine.h"

namespace fw::tools {

SplitGraph::SplitGraph(EngineFactory makeEngine, QObject* parent) : QObject(parent), makeEngine_(std::move(makeEngine))
{
    if (!makeEngine_)
        makeEngine_ = [] { return std::make_unique<AviSplitEngine>(); };
}

SplitGraph::~SplitGraph() { ReleaseSplitGraph(); }

void SplitGraph::InitSplitGraph()
{
    engine_ = makeEngine_();
    engine_->setNotify([this] { emit eventPending(); });
}

void SplitGraph::ReleaseSplitGraph()
{
    seeking_ = false;
    if (!engine_)
        return;
    // Stopping first closes both files. Clearing the notify afterwards leaves no callback that
    // captures this.
    engine_->stop();
    engine_->setNotify({});
    engine_.reset();
}

SplitBuild SplitGraph::BuildSplitGraph(const SplitPaths& paths)
{
    ReleaseSplitGraph();
    InitSplitGraph();
    const SplitBuild result = engine_->build(paths);
    // A failed or video-less build drops the engine, so all three accessors return null. Only a
    // built split enables SplitSeeking.
    if (result.outcome != SplitBuild::Built)
        ReleaseSplitGraph();
    else
        seeking_ = true;
    return result;
}

} // namespace fw::tools
