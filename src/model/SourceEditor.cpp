/*
 * Keeps one editor factory for the whole program in a function-local static. CreateSourceEditor
 * uses it when one is installed and it returns an editor; otherwise it falls back to a
 * THeadlessEditor. SetSourceEditorFactory hands back the factory it replaces, so a caller can
 * restore it later.
 */
#include "model/SourceEditor.h"

#include "model/HeadlessEditor.h"

namespace {

TSourceEditorFactory& Factory()
{
    static TSourceEditorFactory factory;
    return factory;
}

}  // namespace

TSourceEditorFactory SetSourceEditorFactory(TSourceEditorFactory factory)
{
    TSourceEditorFactory previous = std::move(Factory());
    Factory() = std::move(factory);
    return previous;
}

std::unique_ptr<ISourceEditor> CreateSourceEditor(TDebuggerSource* source)
{
    if (Factory()) {
        if (auto editor = Factory()(source))
            return editor;
    }
    return std::make_unique<THeadlessEditor>(source);
}
