/*
 * Checks who owns the two things a media type points to, its format block and its pUnk object,
 * when types are copied, assigned and freed. Ownership of pUnk is measured on a counted COM object
 * that the fixture creates: a test compares its count before and after each step, and TearDown
 * expects its own reference to be the last. The remaining tests cover incomplete format blocks,
 * the accessors and partial type matching.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <mediatype.h>
#include <unknown.h>

#include <amvideo.h>

#include "videotype.h"

namespace {

// A plain COM object whose count the tests read.
class CCountedObject : public CUnknown {
public:
    CCountedObject() : CUnknown(TEXT("counted"), nullptr) {}
};

// Release returns what is left after undoing the AddRef, which is the current count. The caller
// must already hold a reference, or this Release would destroy the object.
ULONG RefCount(IUnknown* pUnk) {
    pUnk->AddRef();
    return pUnk->Release();
}

class MediaTypeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_startObjects = CBaseObject::ObjectsActive();
        m_pObject = new CCountedObject();
        m_pUnk = m_pObject->GetOwner();
        // The fixture's own reference, which keeps the object alive until TearDown.
        m_pUnk->AddRef();
    }
    void TearDown() override {
        EXPECT_EQ(m_pUnk->Release(), 0u);
        EXPECT_EQ(CBaseObject::ObjectsActive(), m_startObjects);
    }

    // A YUY2 type that also carries the counted object.
    CMediaType TypeWithUnk() {
        CMediaType mt = MakeYuy2Type(64, 48);
        mt.pUnk = m_pUnk;
        // The type releases pUnk when it is destroyed, so it needs a reference of its own.
        m_pUnk->AddRef();
        return mt;
    }

    LONG m_startObjects = 0;
    CCountedObject* m_pObject = nullptr;
    IUnknown* m_pUnk = nullptr;
};

TEST_F(MediaTypeTest, CopiesOwnTheirFormatBlockAndUnknown) {
    const CMediaType original = TypeWithUnk();
    // One reference is the fixture's and one is the original's.
    ASSERT_EQ(RefCount(m_pUnk), 2u);
    {
        HRESULT hr = S_OK;
        CMediaType copy(original, &hr);
        EXPECT_EQ(hr, S_OK);
        EXPECT_NE(copy.Format(), original.Format());
        ASSERT_EQ(copy.FormatLength(), sizeof(VIDEOINFOHEADER));
        EXPECT_EQ(memcmp(copy.Format(), original.Format(), copy.FormatLength()), 0);
        EXPECT_TRUE(copy == original);
        EXPECT_EQ(copy.pUnk, m_pUnk);
        EXPECT_EQ(RefCount(m_pUnk), 3u);

        // Changing the copy leaves the original alone.
        reinterpret_cast<VIDEOINFOHEADER*>(copy.Format())->bmiHeader.biWidth = 32;
        EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(original.Format())->bmiHeader.biWidth, 64);
        EXPECT_TRUE(copy != original);

        // Assignment frees what the target held and copies again.
        CMediaType other = MakeYuy2Type(8, 8);
        other = copy;
        // Four holders now: the fixture, original, copy and other.
        EXPECT_EQ(RefCount(m_pUnk), 4u);
        // Self-assignment must not free the block before copying it, nor change the count.
        other = other;
        EXPECT_EQ(RefCount(m_pUnk), 4u);
        EXPECT_TRUE(other == copy);
    }
    // The inner scope has destroyed copy and other, and their two references with them.
    EXPECT_EQ(RefCount(m_pUnk), 2u);
}

TEST_F(MediaTypeTest, FreeFunctionsCopyAndReleaseInTaskMemory) {
    const CMediaType original = TypeWithUnk();

    AM_MEDIA_TYPE* pCreated = CreateMediaType(&original);
    ASSERT_NE(pCreated, nullptr);
    EXPECT_NE(pCreated->pbFormat, original.pbFormat);
    EXPECT_EQ(RefCount(m_pUnk), 3u);
    DeleteMediaType(pCreated);
    EXPECT_EQ(RefCount(m_pUnk), 2u);
    // A null pointer is accepted and does nothing.
    DeleteMediaType(nullptr);

    // Left uninitialised on purpose of the call below: CopyMediaType fills the whole structure and
    // does not read it first.
    AM_MEDIA_TYPE copied;
    ASSERT_EQ(CopyMediaType(&copied, &original), S_OK);
    EXPECT_EQ(copied.cbFormat, original.cbFormat);
    EXPECT_EQ(RefCount(m_pUnk), 3u);
    // Frees what the structure points to and clears those fields, but not the structure, which is
    // a local here.
    FreeMediaType(copied);
    EXPECT_EQ(copied.pbFormat, nullptr);
    EXPECT_EQ(copied.cbFormat, 0u);
    EXPECT_EQ(copied.pUnk, nullptr);
    EXPECT_EQ(RefCount(m_pUnk), 2u);
    EXPECT_EQ(CopyMediaType(nullptr, &original), E_POINTER);
}

TEST_F(MediaTypeTest, HalfAFormatBlockIsNotCopied) {
    // A length without a block, and a block without a length.
    for (const bool withBlock : {false, true}) {
        CMediaType source = MakeYuy2Type(64, 48);
        // Kept aside because the second case hides the block from its owner.
        BYTE* pBlock = source.pbFormat;
        if (withBlock) {
            source.cbFormat = 0;
        } else {
            source.pbFormat = nullptr;
        }
        const CMediaType copy(source);
        EXPECT_EQ(copy.Format(), nullptr);
        EXPECT_EQ(copy.FormatLength(), 0u);
        // Both fields are restored so that the destructor of source frees the block properly.
        source.pbFormat = pBlock;
        source.cbFormat = sizeof(VIDEOINFOHEADER);
    }
}

TEST_F(MediaTypeTest, AccessorsAndFormatBuffers) {
    CMediaType mt;
    // Without a major type a new object is not valid, though it already counts as fixed in size.
    EXPECT_FALSE(mt.IsValid());
    EXPECT_TRUE(mt.IsFixedSize());
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&MEDIASUBTYPE_YUY2);
    mt.SetFormatType(&FORMAT_VideoInfo);
    EXPECT_TRUE(mt.IsValid());
    EXPECT_EQ(*mt.Type(), MEDIATYPE_Video);
    EXPECT_EQ(*mt.Subtype(), MEDIASUBTYPE_YUY2);
    EXPECT_EQ(*mt.FormatType(), FORMAT_VideoInfo);

    // The stored size is reported only for fixed-size samples: with the flag off, 614400 reads as
    // 0.
    struct {
        BOOL fixed;
        ULONG size;
        ULONG expected;
    } const sizes[] = {{TRUE, 614400, 614400}, {FALSE, 614400, 0}, {TRUE, 0, 0}};
    for (const auto& c : sizes) {
        mt.bFixedSizeSamples = c.fixed;
        mt.lSampleSize = c.size;
        EXPECT_EQ(mt.GetSampleSize(), c.expected) << c.fixed << " " << c.size;
    }

    const BYTE bytes[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(mt.SetFormat(bytes, sizeof(bytes)));
    EXPECT_EQ(mt.FormatLength(), sizeof(bytes));
    // Growing the buffer from 6 to 12 bytes must keep the first 6; the added ones are not checked.
    ASSERT_NE(mt.ReallocFormatBuffer(12), nullptr);
    EXPECT_EQ(mt.FormatLength(), 12u);
    EXPECT_EQ(memcmp(mt.Format(), bytes, sizeof(bytes)), 0);
    mt.ResetFormatBuffer();
    EXPECT_EQ(mt.Format(), nullptr);
    EXPECT_EQ(mt.FormatLength(), 0u);
}

TEST_F(MediaTypeTest, PartialTypesMatchWhatTheySet) {
    const CMediaType full = MakeYuy2Type(64, 48);
    EXPECT_FALSE(full.IsPartiallySpecified());

    CMediaType videoOnly(&MEDIATYPE_Video);
    CMediaType audioOnly(&MEDIATYPE_Audio);
    CMediaType otherSubtype(&MEDIATYPE_Video);
    otherSubtype.SetSubtype(&MEDIASUBTYPE_RGB24);
    CMediaType otherSize = MakeYuy2Type(32, 48);
    // Fields a partial type leaves unset match anything, so the video type alone fits. A field
    // that is set must agree: otherSize shares type and subtype with full but differs in its
    // format block.
    struct {
        const CMediaType* partial;
        BOOL matches;
    } const cases[] = {{&videoOnly, TRUE},
                       {&audioOnly, FALSE},
                       {&otherSubtype, FALSE},
                       {&otherSize, FALSE},
                       {&full, TRUE}};
    for (const auto& c : cases) EXPECT_EQ(full.MatchesPartial(c.partial), c.matches);
    EXPECT_TRUE(videoOnly.IsPartiallySpecified());
}

}  // namespace
