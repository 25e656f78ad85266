// The height tools' forms' decisions (HeightToolForms), without their windows:
// what the Flatten and Roughen forms do with the document's fields.
#pragma once

#include <cstdint>

class CWedDoc;

// CFlattenView's values: "Constrain to specific height" and the height
// trackbar (-50..50) over the document's fixed-height flag and height.
class CFlattenViewValues {
  public:
    static constexpr int32_t IDD = 216;
    static constexpr int32_t IDC_CONSTRAIN = 1260;
    static constexpr int32_t kMinHeight = -50;
    static constexpr int32_t kMaxHeight = 50;

    // The document's values (the height truncated, kept in the trackbar's range).
    void Load(const CWedDoc& doc);
    bool IsTrackbarEnabled() const { return m_bConstrain != 0; }
    // The check box was clicked: with the box set the document's height is
    // fixed at the trackbar's; cleared, the flag goes and the height stays.
    void OnConstrainClicked(CWedDoc& doc) const;
    // The trackbar moved: the document's height is its position.
    void OnHeightScrolled(CWedDoc& doc) const;

    int32_t m_bConstrain = 0;
    int32_t m_nHeight = 0;
};

// CRoughenView's "Roughen Range" trackbar (1..200, hundredths) over the
// document's roughen range.
class CRoughenViewValues {
  public:
    static constexpr int32_t IDD = 218;
    static constexpr int32_t IDC_RANGE_LABEL = 1277;
    static constexpr int32_t kMinRange = 1;
    static constexpr int32_t kMaxRange = 200;

    // The trackbar shows the range the tool uses (50 for the default 0.5).
    void Load(const CWedDoc& doc);
    // The trackbar moved: the range is its position / 100.
    void OnRangeScrolled(CWedDoc& doc) const;

    int32_t m_nRange = 50;
};
