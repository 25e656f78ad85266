// Q_String: the engine's string.  Text is held as NUL-terminated UTF-16 code
// units (char16_t) with an 8-bit copy in the ANSI code page (Windows-1252)
// built on demand.  Wide text given as wchar_t (wide literals, wide formats) is
// converted to UTF-16 on the way in.
//
// Comparisons and searches follow one global case switch (SetCaseSensitive),
// which the program keeps at "ignore case"; ignoring case folds ASCII A-Z only.
// Number-to-text and text-to-number conversions always use the C locale.
//
// A single text argument is always taken literally: Q_String(L"100%") holds
// "100%".  Only a constructor or Format call with further arguments formats.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <type_traits>

class Q_File;

// ASCII-only case conversion of one character, or of a NUL-terminated text in
// place (returns the text; null gives null).
char16_t Q_CharUpperW(char16_t ch);
char16_t Q_CharLowerW(char16_t ch);
char16_t* Q_CharUpperW(char16_t* text);
char16_t* Q_CharLowerW(char16_t* text);

// printf-style formatting into `count` UTF-16 units, always terminated.  Returns
// 1 when the whole text fitted, 0 when it was cut (or for a null buffer or a
// count of 0).  In these wide formats %s takes engine text (const char16_t*)
// and %c a char16_t; %hs or %S takes 8-bit ANSI text (const char*) and %hc or
// %C an 8-bit character.  Numbers use the C locale.  %n writes nothing.
int Q_FormatW(char16_t* buffer, uint32_t count, const char16_t* format, ...);
int Q_VFormatW(char16_t* buffer, uint32_t count, const char16_t* format, va_list args);

namespace Q_StringDetail {
// Values that may be handed to a printf-style format.  A Q_String itself may
// not: pass GetWide() or GetAnsi().
template <typename T> inline constexpr bool IsFormatArg = std::is_scalar_v<T>;
// 8-bit formats cannot print engine text; use GetAnsi().
template <typename T>
inline constexpr bool IsAnsiFormatArg =
    IsFormatArg<T> && !std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char16_t>;
// In wide formats %s means engine text (char16_t); a wchar_t text would be
// misread, so it is refused.
template <typename T>
inline constexpr bool IsWideFormatArg =
    IsFormatArg<T> && !std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, wchar_t>;
} // namespace Q_StringDetail

class Q_String {
  public:
    // The index searches give when nothing is found; as a start index it means
    // "from the natural end".
    static constexpr uint32_t NotFound = 0xFFFFFFFFu;
    // Fraction digits of number-to-text.
    static constexpr int32_t DefaultDecimals = 5;
    // Formatted construction keeps at most FormatBufferSize - 1 characters.
    static constexpr uint32_t FormatBufferSize = 512;

    Q_String();
    Q_String(const Q_String& other);
    Q_String(Q_String&& other) noexcept;
    Q_String(const char* text);     // 8-bit ANSI text, taken literally
    Q_String(const char16_t* text); // taken literally
    Q_String(const wchar_t* text);  // taken literally
    template <typename... Args>
    requires(sizeof...(Args) > 0) Q_String(const char* format, Args... args) : Q_String()
    {
        static_assert((Q_StringDetail::IsAnsiFormatArg<Args> && ...), "format arguments must be scalars");
        FormatAnsiArgs(format, args...);
    }
    template <typename... Args>
    requires(sizeof...(Args) > 0) Q_String(const char16_t* format, Args... args) : Q_String()
    {
        static_assert((Q_StringDetail::IsWideFormatArg<Args> && ...), "format arguments must be scalars");
        FormatWideArgs(format, args...);
    }
    template <typename... Args>
    requires(sizeof...(Args) > 0) Q_String(const wchar_t* format, Args... args) : Q_String()
    {
        static_assert((Q_StringDetail::IsWideFormatArg<Args> && ...), "format arguments must be scalars");
        FormatWideArgs(format, args...);
    }
    Q_String(char ch); // one Windows-1252 character
    Q_String(char16_t ch);
    Q_String(wchar_t ch);
    Q_String(int32_t value);
    Q_String(uint32_t value);
    Q_String(float value);
    ~Q_String();

    // Assignment.  Every assignment clears first (decimals back to 5); text
    // is copied into the existing buffers when they are large enough.
    Q_String& operator=(const Q_String& other);
    Q_String& operator=(Q_String&& other) noexcept;
    Q_String& operator=(const char* text);
    Q_String& operator=(const char16_t* text);
    Q_String& operator=(const wchar_t* text);
    void Assign(const Q_String& other);
    void AssignAnsi(const char* text);                    // null leaves it cleared
    void AssignAnsi(const char* text, uint32_t maxBytes); // stops at a NUL or after maxBytes
    void AssignWide(const char16_t* text);                // null leaves it cleared
    void AssignWide(const char16_t* text, uint32_t maxUnits);
    void AssignWide(const wchar_t* text);
    void AssignChar(char16_t ch);
    void AssignAnsiChar(char ch); // one Windows-1252 character
    void AssignInt(int32_t value);
    void AssignUInt(uint32_t value);
    void AssignFloat(float value);   // five decimals: 1.5 gives "1.50000"
    void AssignDouble(double value); // five decimals
    // Formatting; without arguments the text is assigned as it stands.
    template <typename... Args> void Format(const char* format, Args... args)
    {
        static_assert((Q_StringDetail::IsAnsiFormatArg<Args> && ...), "format arguments must be scalars");
        if constexpr (sizeof...(Args) == 0)
            AssignAnsi(format);
        else
            FormatAnsiArgs(format, args...);
    }
    template <typename... Args> void FormatWide(const char16_t* format, Args... args)
    {
        static_assert((Q_StringDetail::IsWideFormatArg<Args> && ...), "format arguments must be scalars");
        if constexpr (sizeof...(Args) == 0)
            AssignWide(format);
        else
            FormatWideArgs(format, args...);
    }
    template <typename... Args> void FormatWide(const wchar_t* format, Args... args)
    {
        static_assert((Q_StringDetail::IsWideFormatArg<Args> && ...), "format arguments must be scalars");
        if constexpr (sizeof...(Args) == 0)
            AssignWide(format);
        else
            FormatWideArgs(format, args...);
    }

    // Empties the text and keeps the buffers (stored length 0).
    void Clear();
    // Releases both buffers: back to the default state.
    void FreeBuffers();
    // Makes room for n characters (terminator included).  When the capacity is
    // already at least n nothing changes; otherwise the old text is lost and the
    // capacity becomes exactly n.  Buffers never shrink.
    void AllocBuffers(uint32_t n);

    // Views.  GetWide is null when nothing was ever allocated, an empty text
    // after Clear.  GetAnsi is null when the stored length is 0.
    const char16_t* GetWide() const { return m_pWide; }
    const char* GetAnsi() const;
    int32_t ToInt() const;   // decimal, as wcstol (clamped to 32 bits)
    uint32_t ToUInt() const; // decimal, as wcstoul (32 bits)
    float ToFloat() const;   // as wcstod, narrowed
    // Characters held including the terminator; 0 for a cleared string.
    uint32_t GetStoredLength() const { return m_nStoredLength; }
    uint32_t GetCapacity() const { return m_nCapacity; }
    // Characters before the first NUL.
    uint32_t GetLength() const;
    // No buffer, or a stored length below 2.
    bool IsEmpty() const { return !m_pWide || m_nStoredLength < 2; }

    // Editing.
    void Insert(uint32_t index, const Q_String& other); // nothing when index > GetLength()
    void Append(const Q_String& other);
    void Prepend(const Q_String& other);
    Q_String& operator+=(const Q_String& other);
    Q_String& operator+=(const char* text);
    Q_String& operator+=(const char16_t* text);
    Q_String& operator+=(const wchar_t* text);
    Q_String& operator+=(char ch);
    Q_String& operator+=(char16_t ch);
    Q_String& operator+=(wchar_t ch);
    Q_String& operator+=(int32_t value);
    Q_String& operator+=(uint32_t value);
    Q_String operator+(const Q_String& other) const;
    void Crop(uint32_t first, uint32_t last); // keeps first..last inclusive
    void CropEnd(uint32_t last);              // Crop(0, last)
    void CropStart(uint32_t first);           // Crop(first, length - 1)
    void MakeUpper();
    void MakeLower();

    // Searching and comparing, under the global case switch.
    uint32_t Find(char16_t ch, uint32_t start = NotFound) const;
    uint32_t ReverseFind(char16_t ch, uint32_t start = NotFound) const;
    uint32_t ReverseFindString(const Q_String& other, uint32_t start = NotFound) const;
    int Compare(const Q_String& other) const; // -1, 0 or 1
    bool IsEqual(const Q_String& other) const;
    bool IsLess(const Q_String& other) const { return Compare(other) < 0; }
    bool IsGreater(const Q_String& other) const { return Compare(other) > 0; }
    bool operator==(const Q_String& other) const { return IsEqual(other); }
    bool operator!=(const Q_String& other) const { return !IsEqual(other); }
    bool operator<(const Q_String& other) const { return IsLess(other); }
    bool operator>(const Q_String& other) const { return IsGreater(other); }
    // Same length, and equal where the pattern has no '?'.
    bool MatchQuestionMarks(const Q_String& pattern) const;
    // At most one '*' (any run of characters) plus any number of '?'.
    bool MatchWildcard(const Q_String& pattern) const;
    // 0 ignores case (the program's setting), anything else is case-sensitive.
    // Returns the previous value.
    static int32_t SetCaseSensitive(int32_t caseSensitive);
    static int32_t GetCaseSensitive();

    // The serialised form: one isAnsi byte (written as 0), an unsigned 32-bit
    // count of units including the terminator (0 for a cleared string), then
    // the units: UTF-16LE, or Windows-1252 bytes when isAnsi is not 0.  Reading
    // accepts both; a count larger than what is left (Q_File::GetRemaining)
    // fails before anything is allocated.  Results are 1 on success, 0 on
    // failure; a failed read leaves the string empty or unchanged.
    int Write(Q_File& file) const;
    int Read(Q_File& file);
    uint32_t GetSerializedSize() const;
    // Writes the serialised form into `buffer`; returns the bytes written, or 0
    // (nothing written) when the capacity is too small or the buffer is null.
    uint32_t WriteToMemory(void* buffer, uint32_t capacity) const;
    // Reads a serialised string from `size` bytes at `data`; `bytesRead` (may
    // be null) receives the bytes it took.
    int ReadFromMemory(const void* data, uint32_t size, uint32_t* bytesRead);

    // Paths: backslash separators, a drive only as letter, colon, backslash.
    // Results written to `out` always start from a cleared string.
    bool IsAbsolutePath() const;
    bool HasExtension() const;
    void GetExtension(Q_String& out) const;
    void GetFileName(Q_String& out, bool withExtension) const;
    void GetDirectory(Q_String& out, bool keepBackslash) const;
    void AddExtension(const Q_String& ext);
    void StripExtension();
    void AddTrailingBackslash();
    void StripTrailingBackslash();
    void MakeAbsolutePath();
    void SetToCurrentDirectory(bool withBackslash);
    void SetToStartDir();

  private:
    void FormatAnsiArgs(const char* format, ...);
    void FormatWideArgs(const char16_t* format, ...);
    void FormatWideArgs(const wchar_t* format, ...);
    void AssignAscii(const char* text, uint32_t length);
    void ReplaceBuffers(char16_t* wide, uint32_t capacity);
    char16_t CharAt(uint32_t index) const { return m_pWide[index]; }
    template <typename Source> int ReadFrom(Source& source);

    char16_t* m_pWide = nullptr;     // the text; null until the first allocation
    mutable char* m_pAnsi = nullptr; // 2 x capacity + 1 bytes, filled by GetAnsi
    uint32_t m_nStoredLength = 0;    // characters including the terminator
    uint32_t m_nCapacity = 0;        // characters m_pWide can hold
    int32_t m_nDecimals = DefaultDecimals;
    mutable int32_t m_bAnsiValid = 0; // m_pAnsi matches the text
};
