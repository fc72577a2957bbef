#pragma once

// Unsigned 128-bit magnitudes for the money arithmetic: exact products of two 64-bit values, and
// division with rounding half away from zero. Portable code with Qt's overflow helpers, no compiler
// extensions.

#include <QtGlobal>
#include <QtNumeric>

#include <limits>

namespace tuvel::wide {

struct U128 {
    quint64 hi = 0;
    quint64 lo = 0;
};

// The magnitude of a signed value; 2^63 for the smallest one.
inline quint64 magnitude(qint64 v)
{
    return v < 0 ? quint64(0) - quint64(v) : quint64(v);
}

// a × b, exactly.
inline U128 mul(quint64 a, quint64 b)
{
    U128 r;
    if (!qMulOverflow(a, b, &r.lo))
        return r;
    const quint64 a0 = a & 0xFFFFFFFFu;
    const quint64 a1 = a >> 32;
    const quint64 b0 = b & 0xFFFFFFFFu;
    const quint64 b1 = b >> 32;
    const quint64 p00 = a0 * b0;
    const quint64 p01 = a0 * b1;
    const quint64 p10 = a1 * b0;
    const quint64 p11 = a1 * b1;
    const quint64 mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    r.lo = (mid << 32) | (p00 & 0xFFFFFFFFu);
    r.hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
    return r;
}

// a × b; false when the product does not fit in 128 bits.
inline bool mul(U128 a, quint64 b, U128 *out)
{
    quint64 high = 0;
    if (qMulOverflow(a.hi, b, &high))
        return false;
    U128 r = mul(a.lo, b);
    if (qAddOverflow(r.hi, high, &r.hi))
        return false;
    *out = r;
    return true;
}

// a + b; false when the sum does not fit in 128 bits.
inline bool add(U128 a, quint64 b, U128 *out)
{
    U128 r = a;
    if (qAddOverflow(r.lo, b, &r.lo) && qAddOverflow(r.hi, quint64(1), &r.hi))
        return false;
    *out = r;
    return true;
}

// n ÷ d, truncated, with the remainder; d must not be 0.
inline U128 divMod(U128 n, quint64 d, quint64 *remainder)
{
    // Within 64 bits, as almost every amount is: the processor's division.
    if (n.hi == 0) {
        *remainder = n.lo % d;
        return U128{0, n.lo / d};
    }
    U128 q;
    q.hi = n.hi / d;
    quint64 rem = n.hi % d;
    // Long division of (rem, n.lo) by d, one bit at a time; rem stays below d.
    for (int bit = 63; bit >= 0; --bit) {
        const bool carry = (rem >> 63) != 0;
        rem = (rem << 1) | ((n.lo >> bit) & 1u);
        q.lo <<= 1;
        if (carry || rem >= d) {
            rem -= d;
            q.lo |= 1u;
        }
    }
    *remainder = rem;
    return q;
}

// n ÷ d, rounded half away from zero; d must not be 0. Never overflows: the quotient is at most n.
inline U128 divRound(U128 n, quint64 d)
{
    quint64 rem = 0;
    U128 q = divMod(n, d, &rem);
    // Half or more of the divisor left over rounds up; written so that it cannot overflow.
    if (rem >= d - rem)
        add(q, 1, &q);
    return q;
}

// The magnitude as a signed 64-bit value with the sign; false when it does not fit. The smallest
// value -2^63 is refused too, as a magnitude of 2^63 is refused for either sign.
inline bool toSigned(U128 mag, bool negative, qint64 *out)
{
    if (mag.hi != 0 || mag.lo > quint64(std::numeric_limits<qint64>::max()))
        return false;
    *out = negative ? -qint64(mag.lo) : qint64(mag.lo);
    return true;
}

} // namespace tuvel::wide
