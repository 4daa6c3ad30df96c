"""Fits the odd rational approximation of tanh used by Source/DSP/Amp/Waveshapers.h.

tanh(x) ~ x * N(x^2) / D(x^2) on [0, C], with N of degree K and D of degree M in x^2 and D(0) = 1,
fitted for relative error by iteratively reweighted linear least squares (a Lawson-style approach
to the minimax fit). Prints the largest relative error and the coefficients. Needs mpmath.
"""
import mpmath as mp
mp.mp.dps = 40
C = mp.mpf(9)  # beyond 9, tanh rounds to 1 in single precision
def fit(K, M, iters=12, npts=600):
    xs = [C * mp.mpf(i) / npts for i in range(1, npts + 1)]
    ts = [mp.tanh(x) for x in xs]
    w = [1 / t for t in ts]  # relative error weights
    coef = None
    for it in range(iters):
        # unknowns a0..aK, b1..bM ; minimise sum (w_i (x_i*N(x_i^2) - t_i*(1 + sum b x^2k)))^2 / D_prev^2
        rows = []; rhs = []
        for x, t, wi in zip(xs, ts, w):
            x2 = x * x
            row = [wi * x * x2**k for k in range(K + 1)] + [-wi * t * x2**k for k in range(1, M + 1)]
            rows.append(row); rhs.append(wi * t)
        A = mp.matrix(rows); b = mp.matrix(rhs)
        sol = mp.lu_solve(A.T * A, A.T * b)
        a = [sol[k] for k in range(K + 1)]; bb = [mp.mpf(1)] + [sol[K + k] for k in range(1, M + 1)]
        # reweight by 1/D and by current error magnitude (Lawson-like) to approach minimax
        errs = []
        neww = []
        for x, t, wi0 in zip(xs, ts, w):
            x2 = x * x
            D = sum(bb[k] * x2**k for k in range(M + 1)); N = x * sum(a[k] * x2**k for k in range(K + 1))
            e = (N / D - t) / t
            errs.append(abs(e))
        maxe = max(errs)
        w = [ (1 / t) / abs(sum(bb[k] * (x*x)**k for k in range(M + 1))) * (1 + 30 * (e / maxe)) for x, t, e in zip(xs, ts, errs)]
        coef = (a, bb, maxe)
    return coef
for K, M in [(6, 3)]:
    a, bb, maxe = fit(K, M)
    print(K, M, mp.nstr(maxe, 5))
    print(' a', [mp.nstr(v, 17) for v in a])
    print(' b', [mp.nstr(v, 17) for v in bb])
