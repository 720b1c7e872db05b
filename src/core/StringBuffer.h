// The shared, reference-counted text buffer behind eString and eStringW.
// A string is one pointer to a buffer; copies share it, and a string about to
// change copies a shared buffer first (copy on write). Buffers are made to
// measure: capacity is length + 1 and appends grow to the exact new size.
// All empty strings point to one static buffer per character type, which is
// never written (its count is not kept) and never freed.
#pragma once

#include <cstring>
#include <new>

template <class C>
struct eStringBuffer {
    int refCount;
    int length;   // characters before the terminating 0
    int capacity; // characters the buffer holds, terminator included
    // The characters follow the three counts in the same allocation.
    C* text() { return reinterpret_cast<C*>(this + 1); }
    const C* text() const { return reinterpret_cast<const C*>(this + 1); }
};

// The static empty buffer: the three counts and a terminating 0.
template <class C>
struct eEmptyStringBuffer {
    eStringBuffer<C> head;
    C text[1];
};

// The operations both string types share. S is the string type itself, which
// names its static empty buffer `emptyStringBuffer`.
template <class C, class S>
class eStringBase {
public:
    eStringBase() : buf(emptyBuffer()) {}
    eStringBase(const eStringBase& other) : buf(other.buf) { retain(buf); }
    eStringBase(eStringBase&& other) noexcept : buf(other.buf) { other.buf = emptyBuffer(); }
    ~eStringBase() { drop(buf); }

    eStringBase& operator=(const eStringBase& other)
    {
        if (buf != other.buf) {
            retain(other.buf);
            drop(buf);
            buf = other.buf;
        }
        return *this;
    }
    eStringBase& operator=(eStringBase&& other) noexcept
    {
        if (this != &other) {
            drop(buf);
            buf = other.buf;
            other.buf = emptyBuffer();
        }
        return *this;
    }

    // Drops this string's count (freeing the buffer at 0) and leaves it empty.
    void release()
    {
        drop(buf);
        buf = emptyBuffer();
    }

    const C* operator*() const { return buf->text(); }
    int length() const { return buf->length; }
    bool isEmpty() const { return buf->length == 0; }

    // The buffer itself, for code that stores equal buffers once.
    const eStringBuffer<C>* getBuffer() const { return buf; }

protected:
    // The archive stores and rebuilds shared buffers themselves.
    friend class eArchive;

    eStringBuffer<C>* buf;

    static eStringBuffer<C>* emptyBuffer() { return const_cast<eStringBuffer<C>*>(&S::emptyStringBuffer.head); }

    static void retain(eStringBuffer<C>* b)
    {
        if (b != emptyBuffer())
            ++b->refCount;
    }
    static void drop(eStringBuffer<C>* b)
    {
        if (b != emptyBuffer() && --b->refCount <= 0)
            ::operator delete(b);
    }

    // A new buffer of count 1 holding n characters of text (copied when given).
    static eStringBuffer<C>* makeBuffer(const C* text, int n)
    {
        if (n <= 0)
            return emptyBuffer();
        void* mem = ::operator new(sizeof(eStringBuffer<C>) + (std::size_t(n) + 1) * sizeof(C));
        eStringBuffer<C>* b = new (mem) eStringBuffer<C>{1, n, n + 1};
        if (text)
            std::memcpy(b->text(), text, std::size_t(n) * sizeof(C));
        b->text()[n] = 0;
        return b;
    }

    // Replaces the text by n characters copied from text.
    void assign(const C* text, int n)
    {
        eStringBuffer<C>* b = makeBuffer(text, n);
        drop(buf);
        buf = b;
    }

    // Appends k characters. A shared or too small buffer is replaced by one of
    // the exact new size; text may point into this string's own buffer, so the
    // old buffer is let go only after the copy.
    void append(const C* text, int k)
    {
        if (k <= 0)
            return;
        if (buf == emptyBuffer()) {
            buf = makeBuffer(text, k);
            return;
        }
        const int len = buf->length;
        eStringBuffer<C>* old = buf;
        if (old->refCount > 1 || len + k + 1 > old->capacity) {
            eStringBuffer<C>* b = makeBuffer(nullptr, len + k);
            std::memcpy(b->text(), old->text(), std::size_t(unsigned(len)) * sizeof(C));
            std::memcpy(b->text() + len, text, std::size_t(unsigned(k)) * sizeof(C));
            buf = b;
            drop(old);
        } else {
            std::memmove(buf->text() + len, text, std::size_t(k) * sizeof(C));
            buf->length = len + k;
            buf->text()[len + k] = 0;
        }
    }

    // Gives this string a buffer of its own before an in-place change.
    void makeUnique()
    {
        if (buf != emptyBuffer() && buf->refCount > 1) {
            eStringBuffer<C>* b = makeBuffer(buf->text(), buf->length);
            drop(buf);
            buf = b;
        }
    }

    // n characters from start, clamped to the text.
    S sub(int start, int n) const
    {
        S s;
        if (start < 0)
            start = 0;
        if (start >= buf->length || n <= 0)
            return s;
        if (n > buf->length - start)
            n = buf->length - start;
        s.assign(buf->text() + start, n);
        return s;
    }

    bool startsWithText(const C* text, int n) const
    {
        return n <= buf->length && std::memcmp(buf->text(), text, std::size_t(n) * sizeof(C)) == 0;
    }
};
