#!/usr/bin/env python3
"""Outside references for the tide tests, from PyEphem (Debian python3-ephem).

  tide_ephem.py phases N           the first N quarter phases from 2000-01-01,
                                   one line each: UTC seconds since 1970 and
                                   ephem's Delta T (s) at that instant
  tide_ephem.py sun|moon LAT LON UTC0
                                   the first rise and set after UTC0 (seconds
                                   since 1970) at -0.83 degrees, no refraction
                                   model beyond that horizon, as seconds
"""
import calendar
import sys

import ephem


def seconds(d):
    return calendar.timegm(ephem.Date(d).datetime().timetuple()) + ephem.Date(d).datetime().microsecond / 1e6


def phases(n):
    kinds = [ephem.next_new_moon, ephem.next_first_quarter_moon, ephem.next_full_moon, ephem.next_last_quarter_moon]
    d = ephem.Date('2000/1/1')
    for i in range(n):
        d = kinds[i % 4](d)
        print('%.3f %.3f' % (seconds(d), ephem.delta_t(d)))


def events(body_name, lat, lon, start):
    o = ephem.Observer()
    o.lat, o.lon = str(lat), str(lon)
    o.pressure = 0
    o.horizon = '-0:49.8'
    o.date = ephem.Date('1970/1/1') + start / 86400.0
    body = ephem.Sun() if body_name == 'sun' else ephem.Moon()
    rise = o.next_rising(body, use_center=True)
    setting = o.next_setting(body, use_center=True)
    print('%.1f %.1f' % (seconds(rise), seconds(setting)))


if __name__ == '__main__':
    if sys.argv[1] == 'phases':
        phases(int(sys.argv[2]))
    else:
        events(sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]))
