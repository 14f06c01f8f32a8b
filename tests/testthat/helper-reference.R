# Plain-R reference of the native arithmetic, operation by operation.
#
# R's scalar and elementwise arithmetic is unfused IEEE double and calls the
# same libm tanh and sqrt, so each function here must give the native result to
# the bit.  Sums run in an explicit loop from 0.0: sum(), mean() and cumsum()
# accumulate in long double and would not.  The sort follows the native steps
# exactly, since the order it leaves +0 and -0 in decides the sign of a zero
# median.

# 0.413241928283814 = E psi'(Z), psi(u) = tanh(u / 2), Z standard normal
ref_B <- 0x1.a728e45d42848p-2
# 0.37394112142347236, the c with E tanh(Z / (2c))^2 = 1/2
ref_C <- 0x1.7eea6bdc92d1ep-2

# Sequential sum from 0.0, in index order.
ref_accumulate <- function(terms) {
  s <- 0
  for (t in terms) s <- s + t
  s
}

# Sorts positions lo..hi of x (counted from 1) and returns x.  Quicksort with
# a median-of-three pivot and crossing scans; ranges with hi - lo <= 16 go to
# an insertion sweep of max/min steps that always runs down to lo.  The smaller
# side is sorted first by a nested call, the larger one by looping.
ref_oqs <- function(x, lo = 1, hi = length(x)) {
  while (hi - lo > 16) {
    mid <- (lo + hi) %/% 2
    if (x[lo] > x[mid]) x[c(lo, mid)] <- x[c(mid, lo)]
    if (x[mid] > x[hi]) x[c(mid, hi)] <- x[c(hi, mid)]
    if (x[lo] > x[mid]) x[c(lo, mid)] <- x[c(mid, lo)]
    p <- x[mid]
    i <- lo
    j <- hi
    repeat {
      while (x[i] < p) i <- i + 1
      while (x[j] > p) j <- j - 1
      if (i <= j) {
        x[c(i, j)] <- x[c(j, i)]
        i <- i + 1
        j <- j - 1
      }
      if (i > j) break
    }
    if (j - lo < hi - i) {
      if (lo < j) x <- ref_oqs(x, lo, j)
      lo <- i
    } else {
      if (i < hi) x <- ref_oqs(x, i, hi)
      hi <- j
    }
  }
  if (hi > lo) {
    for (i in (lo + 1):hi) {
      v <- x[i]
      for (j in (i - 1):lo) {
        xj <- x[j]
        x[j + 1] <- if (xj > v) xj else v
        v <- if (v < xj) v else xj
      }
      x[lo] <- v
    }
  }
  x
}

ref_median <- function(x) {
  n <- length(x)
  if (n == 0) return(NaN)
  x <- ref_oqs(x, 1, n)
  h <- n %/% 2
  if (n %% 2 == 1) return(x[h + 1])
  upper <- x[h + 1]
  lower <- x[h]
  med <- (upper + lower) * 0.5
  # The sum of two finite middle values may overflow; halving each first
  # keeps their median finite.
  if (is.infinite(med) && is.finite(upper) && is.finite(lower))
    med <- upper * 0.5 + lower * 0.5
  med
}

ref_adm <- function(x, center, constant) {
  q <- constant / as.double(length(x))
  q * ref_accumulate(abs(x - center))
}

ref_mad <- function(x, center, constant) {
  if (length(x) == 0) return(NaN)
  ref_median(abs(x - center)) * constant
}

# Location step m <- m + (sum psi((x - m) / s) * s) / (n B), with 1 / s and
# 1 / (n B) computed once and multiplied.  A NaN step or tolerance ends it.
ref_robLoc <- function(x, mu, s, maxit, tol) {
  m <- mu
  r <- 1 / s
  w <- 1 / (as.double(length(x)) * ref_B)
  d <- tol + tol
  k <- 0L
  while (isTRUE(abs(d) > tol) && k < maxit) {
    k <- k + 1L
    S <- ref_accumulate(tanh(((x - m) * r) * 0.5))
    d <- (S * s) * w
    m <- m + d
  }
  m
}

# Scale step s <- s * sqrt((2 / n) * sum tanh((x - mu) / (2 c s))^2), with
# 2 / n computed once and 1 / (s c) once per pass.
ref_robScale <- function(x, mu, s, maxit, tol) {
  sigma <- s
  q <- 2 / as.double(length(x))
  v <- 2 + tol
  k <- 0L
  while (isTRUE(abs(v - 1) > tol) && k < maxit) {
    k <- k + 1L
    r <- 1 / (sigma * ref_C)
    u <- tanh(((x - mu) * r) * 0.5)
    v <- sqrt(ref_accumulate(u * u) * q)
    sigma <- sigma * v
  }
  sigma
}

# Elementwise bit equality of two double vectors: == alone takes -0 for +0,
# so zeros are told apart by the sign of their reciprocal.  Any two NaNs
# count as equal (their sign bits carry no meaning).
same_bits <- function(a, b) {
  nan <- is.nan(a) | is.nan(b)
  ifelse(nan, is.nan(a) & is.nan(b), !is.na(a == b) & a == b & 1 / a == 1 / b)
}
