#!/usr/bin/env python3
"""Writes the constant tables of the tide engines as C++ (tc_tables_data.cpp).

  tools/tidetables/tidetables.py src/chartkit/tide/tc_tables_data.cpp

The tables (all in 16.16 fixed point unless said otherwise, each value
rounded half away from zero):

- the interpolation tables of the fixed-point maths: square roots, the
  distance sqrt(1 + r^2), the sine on 512 steps a turn, the arctangent as a
  binary angle;
- the 2524 corrections of the quarter phases of the Moon from the new moon
  of 6 January 2000: the true instant of phase n in UTC, to the second,
  minus the approximate instant A(n) the engine computes. The true instants
  are Meeus's (Astronomical Algorithms, 2nd ed., chapter 49, with its
  additional corrections) in dynamical time, less Meeus's Delta T for
  2000-2100 (chapter 10: 102 + 102 t + 25.3 t^2 + 0.37 (y - 2100)). The
  sin(2M' - M) term of new and full moons enters with a plus sign, as in the
  instants the unit's tables have always held (the chapter prints it with a
  minus; the two differ by at most 42 s);
- the 17 node-factor tables against engine time (seconds since
  2000-01-01 00:00): Schureman's quantities (Manual of Harmonic Analysis
  and Prediction of Tides, formulas 73 to 79, 149, 206, 215, 227, 235, and
  the angles xi, nu, nu', 2nu'', Q and R), from the longitude of the Moon's
  node N and, for the fine tables, of its perigee p (Meeus, chapter 47),
  with the obliquity 23.452 and the inclination of the lunar orbit 5.145
  degrees; 769 samples 2^21 s apart, 3073 samples 2^19 s apart.

Nothing but the standard library: the run is the same on every machine.
"""
import math
import sys

TWO_PI = 2.0 * math.pi


def rnd(x):
    """Round half away from zero."""
    return int(math.floor(x + 0.5)) if x >= 0 else -int(math.floor(-x + 0.5))


def fixed(x):
    return rnd(x * 65536.0)


# ---- The interpolation tables --------------------------------------------------------------

SQRT = [rnd(8192.0 * math.sqrt(i)) for i in range(257)]
DISTANCE = [rnd(65536.0 * math.sqrt(1.0 + (i / 128.0) ** 2)) for i in range(130)]
SIN = [rnd(65536.0 * math.sin(TWO_PI * i / 512.0)) for i in range(513)]
ATAN = [rnd(math.atan(i / 128.0) * 32768.0 / math.pi) for i in range(130)]

# ---- Moon phases ------------------------------------------------------------------------------

PHASES = 2524


def fixed_multiply(x, y):
    ax, ay = abs(x), abs(y)
    xh, xl, yh, yl = ax >> 8, ax & 0xFF, ay >> 8, ay & 0xFF
    m = xh * yh + ((xh * yl + xl * yh + 128) >> 8)
    return -m if (x < 0) != (y < 0) else m


def fixed_positive_sin(a):
    a &= 0xFFFF
    i, r = (a >> 7) & 0x1FF, a & 0x7F
    d = (SIN[i + 1] - SIN[i]) * r
    return SIN[i] + ((d + 64) // 128 if d >= 0 else -((64 - d) // 128))


def round_fixed_to_int(x):
    return (x + 0x8000) >> 16 if x >= 0 else -((0x8000 - x) >> 16)


def approximated_phase(n):
    m = 36694 + 17559 * n
    return 483638 + 637861 * n - 24 * round_fixed_to_int(fixed_multiply(0x07466C8B, fixed_positive_sin(m)))


def phase_jde(k):
    """Meeus chapter 49: the instant (JDE) of the phase of lunation k."""
    d = math.radians
    t = k / 1236.85
    jde = (2451550.09766 + 29.530588861 * k + 0.00015437 * t ** 2 - 0.000000150 * t ** 3 +
           0.00000000073 * t ** 4)
    e = 1 - 0.002516 * t - 0.0000074 * t ** 2
    m = d(2.5534 + 29.10535670 * k - 0.0000014 * t ** 2 - 0.00000011 * t ** 3)
    mp = d(201.5643 + 385.81693528 * k + 0.0107582 * t ** 2 + 0.00001238 * t ** 3 - 0.000000058 * t ** 4)
    f = d(160.7108 + 390.67050284 * k - 0.0016118 * t ** 2 - 0.00000227 * t ** 3 + 0.000000011 * t ** 4)
    om = d(124.7746 - 1.56375588 * k + 0.0020672 * t ** 2 + 0.00000215 * t ** 3)
    s = math.sin
    quarter = round((k - math.floor(k)) * 4) % 4
    if quarter in (0, 2):
        c = (0.17241, 0.01608, 0.01039, 0.00739, -0.00514, 0.00208) if quarter == 0 else \
            (0.17302, 0.01614, 0.01043, 0.00734, -0.00515, 0.00209)
        first = -0.40720 if quarter == 0 else -0.40614
        corr = (first * s(mp) + c[0] * e * s(m) + c[1] * s(2 * mp) + c[2] * s(2 * f) + c[3] * e * s(mp - m) +
                c[4] * e * s(mp + m) + c[5] * e * e * s(2 * m) - 0.00111 * s(mp - 2 * f) - 0.00057 * s(mp + 2 * f) +
                0.00056 * e * s(2 * mp + m) - 0.00042 * s(3 * mp) + 0.00042 * e * s(m + 2 * f) +
                0.00038 * e * s(m - 2 * f) + 0.00024 * e * s(2 * mp - m) - 0.00017 * s(om) -
                0.00007 * s(mp + 2 * m) + 0.00004 * s(2 * mp - 2 * f) + 0.00004 * s(3 * m) +
                0.00003 * s(mp + m - 2 * f) + 0.00003 * s(2 * mp + 2 * f) - 0.00003 * s(mp + m + 2 * f) +
                0.00003 * s(mp - m + 2 * f) - 0.00002 * s(mp - m - 2 * f) - 0.00002 * s(3 * mp + m) +
                0.00002 * s(4 * mp))
    else:
        corr = (-0.62801 * s(mp) + 0.17172 * e * s(m) - 0.01183 * e * s(mp + m) + 0.00862 * s(2 * mp) +
                0.00804 * s(2 * f) + 0.00454 * e * s(mp - m) + 0.00204 * e * e * s(2 * m) -
                0.00180 * s(mp - 2 * f) - 0.00070 * s(mp + 2 * f) - 0.00040 * s(3 * mp) -
                0.00034 * e * s(2 * mp - m) + 0.00032 * e * s(m + 2 * f) + 0.00032 * e * s(m - 2 * f) -
                0.00028 * e * e * s(mp + 2 * m) + 0.00027 * e * s(2 * mp + m) - 0.00017 * s(om) -
                0.00005 * s(mp - m - 2 * f) + 0.00004 * s(2 * mp + 2 * f) - 0.00004 * s(mp + m + 2 * f) +
                0.00004 * s(mp - 2 * m) + 0.00003 * s(mp + m - 2 * f) + 0.00003 * s(3 * m) +
                0.00002 * s(2 * mp - 2 * f) + 0.00002 * s(mp - m + 2 * f) - 0.00002 * s(3 * mp + m))
        w = 0.00306 - 0.00038 * e * math.cos(m) + 0.00026 * math.cos(mp) - 0.00002 * math.cos(mp - m) + \
            0.00002 * math.cos(mp + m) + 0.00002 * math.cos(2 * f)
        corr += w if quarter == 1 else -w
    args = (299.77 + 0.107408 * k - 0.009173 * t ** 2, 251.88 + 0.016321 * k, 251.83 + 26.651886 * k,
            349.42 + 36.412478 * k, 84.66 + 18.206239 * k, 141.74 + 53.303771 * k, 207.14 + 2.453732 * k,
            154.84 + 7.306860 * k, 34.52 + 27.261239 * k, 207.19 + 0.121824 * k, 291.34 + 1.844379 * k,
            161.72 + 24.198154 * k, 239.56 + 25.513099 * k, 331.55 + 3.592518 * k)
    coef = (0.000325, 0.000165, 0.000164, 0.000126, 0.000110, 0.000062, 0.000060, 0.000056, 0.000047, 0.000042,
            0.000040, 0.000037, 0.000035, 0.000023)
    return jde + corr + sum(c * s(d(a)) for c, a in zip(coef, args))


def delta_t(year):
    t = (year - 2000.0) / 100.0
    return 102.0 + 102.0 * t + 25.3 * t * t + 0.37 * (year - 2100.0)


def phase_instant(n):
    """The instant of quarter phase n in UTC, seconds since 2000-01-01 00:00."""
    jde = phase_jde(n / 4.0)
    year = 2000.0 + (jde - 2451544.5) / 365.25
    return rnd((jde - delta_t(year) / 86400.0 - 2451544.5) * 86400.0)


MOON = [phase_instant(n) - approximated_phase(n) for n in range(PHASES)]

# ---- Node factors ------------------------------------------------------------------------------

OBLIQUITY = math.radians(23.452)
INCLINATION = math.radians(5.145)


def node_angles(seconds):
    """N, p, I, nu, xi at engine time (seconds since 2000-01-01 00:00)."""
    t = (seconds / 86400.0 - 0.5) / 36525.0
    n = math.radians(125.0445479 - 1934.1362891 * t + 0.0020754 * t ** 2 + t ** 3 / 467441.0 -
                     t ** 4 / 60616000.0)
    p = math.radians(83.3532465 + 4069.0137287 * t - 0.0103200 * t ** 2 - t ** 3 / 80053.0 +
                     t ** 4 / 18999000.0)
    cos_i = math.cos(OBLIQUITY) * math.cos(INCLINATION) - math.sin(OBLIQUITY) * math.sin(INCLINATION) * math.cos(n)
    i = math.acos(cos_i)
    nu = math.asin(math.sin(INCLINATION) * math.sin(n) / math.sin(i))
    xi = n - 2.0 * math.atan(0.64412 * math.tan(n / 2.0)) - nu
    # The tangent's half turn jumps at N = 180 degrees: xi stays the small
    # angle it is.
    xi = (xi + math.pi) % TWO_PI - math.pi
    return n, p, i, nu, xi


def quantities(seconds):
    n, p, i, nu, xi = node_angles(seconds)
    si, ci = math.sin(i), math.cos(i)
    s2i = math.sin(2 * i)
    c_half, s_half, t_half = math.cos(i / 2), math.sin(i / 2), math.tan(i / 2)
    f75 = si * c_half ** 2 / 0.3800
    f78 = c_half ** 4 / 0.9154
    nu1 = math.atan2(s2i * math.sin(nu), s2i * math.cos(nu) + 0.3347)
    # tan 2nu'' = sin^2 I sin 2nu / (sin^2 I cos 2nu + 0.0727): the angle is 2nu''.
    # tan 2nu'' = sin^2 I sin 2nu / (sin^2 I cos 2nu + 0.0727): the angle
    # found is 2nu'' itself.
    nu2 = math.atan2(si * si * math.sin(2 * nu), si * si * math.cos(2 * nu) + 0.0727)
    big_p = p - xi
    q_a = math.sqrt(0.25 + 1.5 * ci * math.cos(2 * big_p) / c_half ** 2 + 2.25 * ci * ci / c_half ** 4)
    q = math.atan2((5 * ci - 1) * math.sin(big_p), (7 * ci + 1) * math.cos(big_p))
    r_a = math.sqrt(1 - 12 * t_half ** 2 * math.cos(2 * big_p) + 36 * t_half ** 4)
    r = math.atan2(math.sin(2 * big_p), 1.0 / (6 * t_half ** 2) - math.cos(2 * big_p))
    return {
        'f73_table': (2.0 / 3.0 - si * si) / 0.5021,
        'f75_table': f75,
        'f76_table': s2i / 0.7214,
        'f77_table': si * s_half ** 2 / 0.0164,
        'f78_table': f78,
        'f79_table': si * si / 0.1565,
        'f149_table': c_half ** 6 / 0.8758,
        'f227_table': math.sqrt(0.8965 * s2i ** 2 + 0.6001 * s2i * math.cos(nu) + 0.1006),
        'f235_table': math.sqrt(19.0444 * si ** 4 + 2.7702 * si * si * math.cos(2 * nu) + 0.0981),
        'xi_table': xi / TWO_PI,
        'ni_table': nu / TWO_PI,
        'minus_ni_1_table': 1.0 - nu1 / TWO_PI,
        'ni_2_table': nu2 / TWO_PI,
        'f206_table': f75 * q_a,
        'f215_table': f78 * r_a,
        'minus_ni_q_table': 1.0 + (-nu - q) / TWO_PI,
        'xi_ni_r_table': 1.0 + (2 * xi - 2 * nu - r) / TWO_PI,
    }


COARSE = ('f73_table', 'f75_table', 'f76_table', 'f77_table', 'f78_table', 'f79_table', 'f149_table',
          'f227_table', 'f235_table', 'xi_table', 'ni_table', 'minus_ni_1_table', 'ni_2_table')
FINE = ('f206_table', 'f215_table', 'minus_ni_q_table', 'xi_ni_r_table')
ANGLES = ('xi_table', 'ni_table', 'minus_ni_1_table', 'ni_2_table', 'minus_ni_q_table', 'xi_ni_r_table')


def node_tables():
    """The tables; an angle goes on from its last sample by the shorter way
    round, so that the engine's straight-line interpolation between two
    samples never crosses a whole turn (Q of M1 turns with the perigee)."""
    tables = {name: [] for name in COARSE + FINE}
    values = {name: [] for name in COARSE + FINE}
    for count, step, names in ((769, 2 ** 21, COARSE), (3073, 2 ** 19, FINE)):
        for k in range(count):
            q = quantities(k * step)
            for name in names:
                v = q[name]
                if values[name] and name in ANGLES:
                    v += round(values[name][-1] - v)
                values[name].append(v)
                tables[name].append(fixed(v))
    return tables


# ---- Output -----------------------------------------------------------------------------------


def rows(values, per=12):
    out = []
    for i in range(0, len(values), per):
        out.append('    ' + ', '.join(str(v) for v in values[i:i + per]) + ',')
    return '\n'.join(out)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write('usage: tidetables.py OUTPUT.cpp\n')
        return 2
    parts = ['// Written by tools/tidetables/tidetables.py: do not edit (run it again).\n'
             '#include "chartkit/tide/tc_tables.h"\n']
    for name, ctype, values in (('sqrt_array', 'SLONG', SQRT), ('distance_array', 'SLONG', DISTANCE),
                                ('sin_array', 'SLONG', SIN), ('atan_array', 'U16', ATAN),
                                ('moon_phase_correction', 'S16', MOON)):
        parts.append('const %s %s[%d] = {\n%s\n};\n' % (ctype, name, len(values), rows(values)))
    tables = node_tables()
    for name in COARSE + FINE:
        parts.append('const fixed %s[%d] = {\n%s\n};\n' % (name, len(tables[name]), rows(tables[name])))
    with open(argv[1], 'w') as f:
        f.write('\n'.join(parts))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
