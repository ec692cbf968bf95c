/*
 * Tests the COM-style layer: GUID text parsing and formatting, QueryInterface on a ComObject over
 * its declared interfaces and their bases, reference counting through ComPtr copy, move, detach
 * and Adopt, HRESULT sign tests and the rejections in CoCreateInstance. TwoFaced implements a
 * document interface and a callback interface. It bumps a test-owned counter in its destructor, so
 * each test sees exactly when the last reference is released.
 */
#include "platform/activdbg.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

namespace {

// A sink implementing two interfaces, one of which inherits others.
class TwoFaced : public ComObject<IDebugDocumentText, IDebugExpressionCallBack> {
public:
    // The counter is owned by the test and must outlive the object.
    explicit TwoFaced(int* destroyed)
        : destroyed_(destroyed)
    {
    }
    ~TwoFaced() override { ++*destroyed_; }

    // Only GetName and onComplete succeed. The remaining document methods return E_NOTIMPL,
    // because these tests check only interface identity and reference counts.
    HRESULT GetName(DOCUMENTNAMETYPE, QString* name) override
    {
        *name = QStringLiteral("doc");
        return S_OK;
    }
    HRESULT GetDocumentClassId(CLSID*) override { return E_NOTIMPL; }
    HRESULT GetDocumentAttributes(TEXT_DOC_ATTR*) override { return E_NOTIMPL; }
    HRESULT GetSize(ULONG*, ULONG*) override { return E_NOTIMPL; }
    HRESULT GetPositionOfLine(ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT GetLineOfPosition(ULONG, ULONG*, ULONG*) override { return E_NOTIMPL; }
    HRESULT GetText(ULONG, QString*, QList<SOURCE_TEXT_ATTR>*, ULONG*, ULONG) override { return E_NOTIMPL; }
    HRESULT GetPositionOfContext(IDebugDocumentContext*, ULONG*, ULONG*) override { return E_NOTIMPL; }
    HRESULT GetContextOfPosition(ULONG, ULONG, ComPtr<IDebugDocumentContext>*) override { return E_NOTIMPL; }
    HRESULT onComplete() override { return S_OK; }

private:
    int* destroyed_;
};

TEST(Guid, ParsesTextFormAndRejectsMalformed)
{
    GUID g;
    // The braced, uppercase form parses to CLSID_MachineDebugManager and formats back to the same
    // text. The unbraced lowercase form is accepted as well.
    ASSERT_TRUE(GuidFromString(QStringLiteral("{0C0A3666-30C9-11D0-8F20-00805F2CD064}"), &g));
    EXPECT_EQ(g, CLSID_MachineDebugManager);
    EXPECT_EQ(g.Data1, 0x0C0A3666u);
    EXPECT_EQ(g.Data2, 0x30C9);
    EXPECT_EQ(g.Data4[0], 0x8F);
    EXPECT_EQ(g.Data4[7], 0x64);
    EXPECT_EQ(GuidToString(g), QStringLiteral("{0C0A3666-30C9-11D0-8F20-00805F2CD064}"));
    ASSERT_TRUE(GuidFromString(QStringLiteral("0c0a3666-30c9-11d0-8f20-00805f2cd064"), &g));
    EXPECT_EQ(g, CLSID_MachineDebugManager);

    // The strings are: empty, empty braces, a missing closing brace, a non-hex digit, a wrong
    // separator, the wrong brackets and one digit too many. Each must fail, and the output GUID
    // must keep its earlier value, checked against IID_IUnknown.
    const char* bad[] = { "", "{}", "{0C0A3666-30C9-11D0-8F20-00805F2CD064", "0C0A3666-30C9-11D0-8F20-00805F2CD06G",
                          "{0C0A3666+30C9-11D0-8F20-00805F2CD064}", "(0C0A3666-30C9-11D0-8F20-00805F2CD064)",
                          "{0C0A3666-30C9-11D0-8F20-00805F2CD0641}" };
    for (const char* text : bad) {
        GUID untouched = IID_IUnknown;
        EXPECT_FALSE(GuidFromString(QString::fromLatin1(text), &untouched)) << text;
        EXPECT_EQ(untouched, IID_IUnknown);
    }
}

TEST(ComObject, QueryInterfaceAnswersDeclaredAndInheritedIdsOnly)
{
    int destroyed = 0;
    {
        ComPtr<TwoFaced> obj = MakeCom<TwoFaced>(&destroyed);
        // MakeCom hands out the object with one reference, held by obj.
        EXPECT_EQ(obj->refCount(), 1u);
        // IDebugDocument and IDebugDocumentInfo are reached only through inheritance from
        // IDebugDocumentText. Each successful query adds a reference, which is released at once so
        // the count stays 1.
        const IID yes[] = { IID_IUnknown, IID_IDebugDocumentText, IID_IDebugDocument, IID_IDebugDocumentInfo,
                            IID_IDebugExpressionCallBack };
        for (const IID& iid : yes) {
            void* p = nullptr;
            EXPECT_EQ(obj->QueryInterface(iid, &p), S_OK) << qPrintable(GuidToString(iid));
            ASSERT_NE(p, nullptr);
            static_cast<IUnknown*>(p)->Release();
        }
        // p starts non-null to show that a failed query writes nullptr. A null out-pointer is
        // refused with E_POINTER.
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(obj->QueryInterface(IID_IDebugProperty, &p), E_NOINTERFACE);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(obj->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

        // Identity is the same whichever interface it is reached through.
        ComPtr<IDebugExpressionCallBack> cb = obj.query<IDebugExpressionCallBack>();
        ComPtr<IDebugDocument> doc = obj.query<IDebugDocument>();
        ASSERT_TRUE(cb && doc);
        // The two interface pointers differ in address but share one identity. With obj plus the
        // two queried pointers, the count is 3.
        EXPECT_TRUE(SameComObject(cb.get(), doc.get()));
        EXPECT_NE(static_cast<void*>(cb.get()), static_cast<void*>(doc.get()));
        EXPECT_EQ(obj->refCount(), 3u);
        EXPECT_EQ(destroyed, 0);
    }
    // Leaving the scope releases all three references, so the object is destroyed exactly once.
    EXPECT_EQ(destroyed, 1);
}

TEST(ComObject, SameComObjectTreatsNullsAsEqualOnlyToNull)
{
    int destroyed = 0;
    ComPtr<TwoFaced> a = MakeCom<TwoFaced>(&destroyed);
    ComPtr<TwoFaced> b = MakeCom<TwoFaced>(&destroyed);
    // Two nulls compare equal. A null never matches a live object, and two separate objects never
    // match each other.
    EXPECT_TRUE(SameComObject(nullptr, nullptr));
    EXPECT_FALSE(SameComObject(a->identity(), nullptr));
    EXPECT_FALSE(SameComObject(a->identity(), b->identity()));
}

TEST(ComPtr, CopyMoveAndAdoptKeepCountsRight)
{
    int destroyed = 0;
    ComPtr<TwoFaced> a = MakeCom<TwoFaced>(&destroyed);
    {
        // A copy adds a reference, making 2. A move takes it over without a change and leaves the
        // source empty. Assigning a pointer to the object it already holds keeps 2.
        ComPtr<TwoFaced> copy = a;
        EXPECT_EQ(a->refCount(), 2u);
        ComPtr<TwoFaced> moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(a->refCount(), 2u);
        moved = a;  // self-equal assignment must not drop the object
        EXPECT_EQ(a->refCount(), 2u);
    }
    EXPECT_EQ(a->refCount(), 1u);
    // detach hands out the raw pointer without releasing, so the count stays 1. Adopt takes it
    // over without adding a reference, and assigning nullptr drops the last reference, which
    // destroys the object.
    TwoFaced* raw = a.detach();
    EXPECT_EQ(raw->refCount(), 1u);
    ComPtr<TwoFaced> adopted = ComPtr<TwoFaced>::Adopt(raw);
    EXPECT_EQ(adopted->refCount(), 1u);
    adopted = nullptr;
    EXPECT_EQ(destroyed, 1);
}

TEST(Status, SucceededAndFailedFollowTheSignBit)
{
    EXPECT_TRUE(SUCCEEDED(S_OK));
    // S_FALSE counts as success too. Every failure code listed must also have a non-empty message.
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    for (HRESULT hr : { E_FAIL, E_NOINTERFACE, E_ABORT, E_ORVAL_TIMEOUT, E_ORVAL_DISCONNECTED, E_ORVAL_STALE }) {
        EXPECT_TRUE(FAILED(hr));
        EXPECT_FALSE(StatusMessage(hr).isEmpty());
    }
}

TEST(CoCreateInstance, RejectsUnknownClassAndAggregation)
{
    void* p = reinterpret_cast<void*>(1);
    // An unregistered class fails with REGDB_E_CLASSNOTREG and still clears the out-pointer.
    EXPECT_EQ(CoCreateInstance(IID_IUnknown, nullptr, CLSCTX_ALL, IID_IUnknown, &p), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(p, nullptr);
    int destroyed = 0;
    ComPtr<TwoFaced> outer = MakeCom<TwoFaced>(&destroyed);
    // A non-null outer object asks for aggregation, which is refused even for a known class. A
    // null out-pointer is refused with E_POINTER.
    EXPECT_EQ(CoCreateInstance(CLSID_MachineDebugManager, outer->identity(), CLSCTX_ALL, IID_IUnknown, &p),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoCreateInstance(CLSID_MachineDebugManager, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);
}

}  // namespace
