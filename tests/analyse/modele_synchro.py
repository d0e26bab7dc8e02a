#!/usr/bin/env python3
"""An independent model of the beat grid, character and passages of the synchro.

Reads one analysis per line (JSON: duree, pas, cretes, temps, forces) and writes one result
per line (JSON: periode, temps, mesures, calage, battue, caractere, passages as
[debut, fin, code]). Reals are written with repr, so the comparison can be exact.
"""
import bisect
import json
import math
import struct
import sys

EPS = 0.000001


def rnd(x):
    """Round half away from zero."""
    if x != x or x in (math.inf, -math.inf):
        return x
    if x < 0:
        return -rnd(-x)
    f = math.floor(x)
    return f + 1 if x - f >= 0.5 else f


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def cle_totale(x):
    b = struct.unpack('<q', struct.pack('<d', x))[0]
    return b ^ ((b >> 63) & 0x7fffffffffffffff)


# ---- silences, tempo, grid, character ----

def silences(a):
    cretes = a['cretes']
    thr = 0.04 * (max(cretes) if cretes else 0)
    step = a['pas'] if a['pas'] > 0 else 0.02
    minimum = rnd(1 / step)
    out = []
    r0 = None
    for i, v in enumerate(cretes + [255]):
        if v < thr:
            if r0 is None:
                r0 = i
        elif r0 is not None:
            if i - r0 >= minimum:
                out.append((r0 * step, min(i * step, a['duree'])))
            r0 = None
    return out


def grille_reguliere(step, limit):
    out = []
    k = 0
    while k * step < limit:
        out.append(k * step)
        k += 1
    return out


def tempo(temps, forces, nb):
    h = [0.0] * 401
    for i in range(nb):
        for j in range(i + 1, nb):
            g = temps[j] - temps[i]
            if g > 2.0:
                break
            b = rnd(max(g, 0) / 0.005)
            if b < 401:
                h[int(b)] += forces[i] * forces[j] / 65025

    def S(x):
        w = max(0.02 * x, 0.025)
        s = 0.0
        for b in range(401):
            if abs(0.005 * b - x) <= w:
                s += h[b]
        return s

    best, best_score = 0.5, 0.0
    for k in range(135):
        p = min(0.333 + 0.005 * k, 1.0)
        l2 = math.log2(2 * p)
        score = (S(p) + 0.5 * S(2 * p) + 0.25 * S(3 * p) + 0.5 * S(p / 2)) * math.exp(-0.5 * (l2 * l2))
        if score > best_score:
            best, best_score = p, score
    p = best
    if p > 0.667 and p / 2 >= 0.333 and S(p / 2) >= 0.5 * S(p):
        p = p / 2
    tol = 0.12 * p
    gaps = [temps[i + 1] - temps[i] for i in range(nb - 1) if abs(temps[i + 1] - temps[i] - p) <= tol]
    if gaps:
        s = 0.0
        for g in gaps:
            s += g
        p = min(1.05, max(0.32, s / len(gaps)))
    return p


def suivre(temps, nb, anchor, P, D, direction):
    pts = []
    prev = temps[anchor]
    c = P
    while True:
        e = prev + direction * c
        if e < -EPS or e > D or len(pts) > 1000000:
            break
        f = bisect.bisect_left(temps, e, 0, nb)
        cands = []
        if f >= 1:
            cands.append(f - 1)
        if f < nb:
            cands.append(f)
        cands = [j for j in cands if abs(temps[j] - e) <= 0.07]
        if cands:
            j = cands[0]
            for k in cands[1:]:
                if abs(temps[k] - e) < abs(temps[j] - e):
                    j = k
            pts.append((temps[j], True, j))
            c = min(1.03 * P, max(0.97 * P, 0.8 * c + 0.2 * abs(temps[j] - prev)))
            prev = temps[j]
        else:
            t = max(e, 0.0)
            pts.append((t, False, 0))
            prev = t
    return pts


def grille(a, sil):
    temps, forces = a['temps'], a['forces']
    nb = min(len(temps), len(forces))
    D = a['duree']
    pts = []
    P = 0.5
    if nb >= 2:
        P = tempo(temps, forces, nb)
        m = sorted(forces[:nb])[nb // 2]
        anchor = next((i for i in range(nb) if temps[i] >= 1.0 and forces[i] > m), None)
        if anchor is None:
            anchor = next((i for i in range(nb) if temps[i] >= 1.0 and forces[i] >= m), 0)
        back = suivre(temps, nb, anchor, P, D, -1)
        pts = list(reversed(back)) + [(temps[anchor], True, anchor)] + suivre(temps, nb, anchor, P, D, 1)
    dehors = [p for p in pts if not any(s <= p[0] < e for s, e in sil)]
    calage = sum(1 for p in dehors if p[1]) / len(dehors) if dehors else 0.0
    if nb < 16 or calage < 0.35:
        return {'temps': grille_reguliere(0.5, D), 'mesures': grille_reguliere(2.0, D), 'periode': 0.5,
                'calage': calage, 'battue': False}
    sums = [sum(forces[p[2]] for p in pts[ph::4] if p[1]) for ph in range(4)]
    phase = 0
    for ph in range(1, 4):
        if sums[ph] > sums[phase]:
            phase = ph
    return {'temps': [p[0] for p in pts], 'mesures': [p[0] for p in pts[phase::4]], 'periode': P,
            'calage': calage, 'battue': True}


def caractere(a, g):
    if g['battue']:
        bpm = 60 / g['periode']
        if bpm < 90:
            return 'lente'
        if bpm < 110:
            return 'moderee'
        if bpm <= 140:
            return 'dansante'
        return 'rapide'
    s = sorted(a['cretes'])
    return 'lente' if 0.3 * s[-1] > s[len(s) // 2] else 'moderee'


# ---- passages ----

INTRO, CALME, COUPLET, MONTEE, FORT, REFRAIN, PAUSE, SILENCE, FIN = range(9)
NIVEAU = (CALME, COUPLET, FORT)


def energie(a):
    n = max(0, math.ceil(2 * a['duree']))
    pas = a['pas']
    w = 25 if not (pas > 0) else max(1, rnd(0.5 / pas))
    c = a['cretes']
    out = []
    for i in range(n):
        window = c[int(w * i):int(w * (i + 1))]
        out.append(sum(window) / len(window) if window else 0.0)
    return out


def glissante(x, r):
    n = len(x)
    out = []
    for i in range(n):
        lo, hi = max(0, i - r), min(n - 1, i + r)
        s = 0.0
        for k in range(lo, hi + 1):
            s += x[k]
        out.append(s / (hi - lo + 1))
    return out


def centiles(v):
    if not v:
        return []
    s = sorted(v, key=cle_totale)
    m = len(v) - 1
    lo, hi = s[int(rnd(0.1 * m))], s[int(rnd(0.9 * m))]
    if hi - lo < 0.000000001:
        return [0.5] * len(v)
    return [min(1.0, max(0.0, (x - lo) / (hi - lo))) for x in v]


def moyenne_sur(C, a, b):
    n = len(C)
    lo = min(max(math.ceil(2 * a - 0.5), 0), n)
    hi = min(max(math.ceil(2 * b - 0.5), 0), n)
    if lo < hi:
        s = 0.0
        for k in range(lo, hi):
            s += C[k]
        return s / (hi - lo)
    return C[min(n - 1, math.floor(2 * max(a, 0)))]


def fusionner(ps):
    out = []
    for p in ps:
        if out and out[-1][2] == p[2]:
            out[-1] = (out[-1][0], p[1], p[2])
        else:
            out.append(p)
    return out


def voisins(ps, i):
    v = []
    if i >= 1 and ps[i - 1][2] in NIVEAU:
        v.append(i - 1)
    if i + 1 < len(ps) and ps[i + 1][2] in NIVEAU:
        v.append(i + 1)
    return v


def absorber(ps, C, minimum):
    ps = list(ps)
    while True:
        ok = [i for i in range(len(ps)) if ps[i][2] in NIVEAU and ps[i][1] - ps[i][0] < minimum and voisins(ps, i)]
        if not ok:
            return ps
        best = ok[0]
        for j in ok[1:]:
            if cle_totale(ps[j][1] - ps[j][0]) < cle_totale(ps[best][1] - ps[best][0]):
                best = j
        m = moyenne_sur(C, ps[best][0], ps[best][1])
        vs = voisins(ps, best)
        v = vs[0]
        if len(vs) == 2:
            d0 = abs(moyenne_sur(C, ps[vs[0]][0], ps[vs[0]][1]) - m)
            d1 = abs(moyenne_sur(C, ps[vs[1]][0], ps[vs[1]][1]) - m)
            if d1 < d0:
                v = vs[1]
        ps[v] = (min(ps[v][0], ps[best][0]), max(ps[v][1], ps[best][1]), ps[v][2])
        del ps[best]


def poser(ps, a, b, kind):
    out = []
    for d, f, s in ps:
        if a >= f or b <= d:
            out.append((d, f, s))
            continue
        if a - d > EPS:
            out.append((d, a, s))
        if f - b > EPS:
            out.append((b, f, s))
    out.append((a, b, kind))
    return sorted(out, key=lambda p: cle_totale(p[0]))


def passages(a, g):
    temps, forces = a['temps'], a['forces']
    nb = min(len(temps), len(forces))
    D = a['duree']
    E = energie(a)
    n = len(E)
    Bd = []
    for i in range(n):
        c = (i + 0.5) * 0.5
        Bd.append(sum(forces[j] for j in range(nb) if c - 2 <= temps[j] <= c + 2) / 1020)
    Es, Bs = centiles(glissante(E, 4)), centiles(glissante(Bd, 4))
    C = [f32(0.6 * Es[i] + 0.4 * Bs[i]) for i in range(min(len(Es), len(Bs)))]
    if not C:
        return []
    P = g['periode']
    L = 4 * P
    bornes = [0.0]
    for k, b in enumerate(g['mesures']):
        if b <= EPS or b >= D - EPS:
            continue
        after, before = moyenne_sur(C, b, b + 2 * L), moyenne_sur(C, b - 2 * L, b)
        if k % 8 == 0 or abs(after - before) > 0.3:
            bornes.append(b)
    bornes.append(D)
    ps = []
    for a0, b0 in zip(bornes, bornes[1:]):
        if b0 - a0 > EPS:
            m = moyenne_sur(C, a0, b0)
            ps.append((a0, b0, CALME if m < 0.33 else COUPLET if m < 0.66 else FORT))
    ps = fusionner(ps)
    ps = absorber(ps, C, 1.9 * L)
    ps = fusionner(ps)
    for s, e in silences(a):
        if s > EPS and e < D - EPS:
            ps = poser(ps, s, e, SILENCE)
    E3 = glissante(E, 1)
    N = len(E3)
    if N > 7:
        i0 = min(N - 1, math.floor(2 * max(D - 23, 0)))
        i1 = min(N - 1, math.floor(2 * max(D - 3, 0)))
        peak = 0.0
        for v in E3[i0:i1 + 1]:
            if v > peak:
                peak = v
        if peak > 0 and not (0.5 * (E3[N - 1] + E3[N - 2]) >= 0.3 * peak):
            k = max(i for i in range(i0, i1 + 1) if E3[i] >= 0.9 * peak)
            if all(not (E3[j] > E3[j - 1] + 0.1 * peak) for j in range(k + 1, N)):
                start = (k + 1) * 0.5
                if 3.0 <= D - start <= 20.0:
                    ps = poser(ps, start, D, FIN)
    ps = absorber(ps, C, 4.0)
    ps = fusionner(ps)
    if sum(1 for p in ps if p[2] == FORT) >= 2:
        ps = [(d, f, REFRAIN if s == FORT else s) for d, f, s in ps]
    for i in range(1, len(ps) - 1):
        if ps[i][2] == CALME and ps[i - 1][2] in (FORT, REFRAIN) and ps[i + 1][2] in (FORT, REFRAIN) \
                and ps[i][1] - ps[i][0] <= 4.5 * L:
            ps[i] = (ps[i][0], ps[i][1], PAUSE)
    f = next((i for i, p in enumerate(ps) if p[2] in (FORT, REFRAIN)), None)
    if f is not None and f > 0 and ps[f][0] <= 40.000001:
        if any(p[2] == SILENCE for p in ps[:f]):
            ps = [(d, e, s if s == SILENCE else INTRO) for d, e, s in ps[:f]] + ps[f:]
        else:
            ps = [(0.0, ps[f][0], INTRO)] + ps[f:]
    En = centiles(glissante(E, 1))
    j = 1
    while j < len(ps):
        if ps[j][2] in (FORT, REFRAIN) and ps[j - 1][2] in (INTRO, CALME, COUPLET):
            T, A = ps[j][0], ps[j - 1][0]
            bars = [t for t in g['mesures'] if t <= T - P]
            c = len(bars)
            for k in range(8, 1, -1):
                if c < k:
                    continue
                cand = bars[c - k]
                if cand < A - EPS:
                    continue
                pts = [(i * 0.5, En[i]) for i in range(len(En)) if i * 0.5 >= cand - EPS and i * 0.5 + 0.5 <= T + EPS]
                if not montee(pts, L):
                    continue
                if cand - A < 4.0:
                    ps[j - 1] = (ps[j - 1][0], ps[j - 1][1], MONTEE)
                else:
                    ps[j - 1] = (ps[j - 1][0], cand, ps[j - 1][2])
                    ps.insert(j, (cand, T, MONTEE))
                    j += 1
                break
        j += 1
    return ps


def mean(v):
    s = 0.0
    for x in v:
        s += x
    return s / len(v)


def montee(pts, L):
    count = len(pts)
    if count < 6:
        return False
    ts = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    tm, ym = mean(ts), mean(ys)
    sxy = 0.0
    sxx = 0.0
    for t, y in pts:
        sxy += (t - tm) * (y - ym)
        sxx += (t - tm) * (t - tm)
    slope = sxy / max(sxx, 0.000001)
    if not (slope * 4 * L > 0.15):
        return False
    q = count // 3
    m1, m2, m3 = mean(ys[:q]), mean(ys[q:2 * q]), mean(ys[2 * q:])
    return m1 < m2 - 0.02 and m2 < m3 - 0.02


def main():
    for ligne in open(sys.argv[1]):
        a = json.loads(ligne)
        sil = silences(a)
        g = grille(a, sil)
        out = {'periode': g['periode'], 'temps': g['temps'], 'mesures': g['mesures'], 'calage': g['calage'],
               'battue': g['battue'], 'caractere': caractere(a, g),
               'passages': [[d, f, s] for d, f, s in passages(a, g)]}
        print(json.dumps(out))


if __name__ == '__main__':
    main()
