# The root-finding engine of both M-estimators.
#
# find_roots() solves many equations f_i(t) = 0 at once, each f_i decreasing
# in t: the scales of the groups of robLocScale, or the one scale of
# robScale (vectors of length one).  Every round evaluates each equation
# still searched once, at one point; everything else in a round is a vector
# operation over those equations alone, so a round costs the same whether
# one equation is left or it is the last of thousands, and one equation
# costs what a scalar search costs.
#
# The steps are Newton steps with the slope taken from the parabola through
# the last three points (on the second round, through the last two and the
# caller's guess of its bend; on the first, the caller's guess of the
# slope), which converge faster than a secant and take no evaluation of the
# derivative.  A root is returned as certified only once two evaluations
# of opposite sign no more than a given width apart enclose it and the
# estimate: once a step lands within that width of the last point, the next
# point goes the width past that point, just beyond the estimate, and a
# change of sign there closes the bracket with that one evaluation (a zero
# takes one evaluation more: its step is 0, and the next point is the zero
# again).  The change of sign certifies on a slope that the evaluations
# resolve, or at a zero found on such a slope, whose step of 0 made it its
# own next point; an equation without a resolved secant slope, or with a
# NaN, leaves the rounds as flat.
#
# Safeguards, for equations far from the normal case: a step may grow at
# most fourfold over the last one; a step that would leave the bracket
# known so far bisects it instead; and where the slope falls below what the
# evaluations resolve (their rounding then hides the root), or an
# evaluation is NaN, the equation leaves the rounds marked `flat`, for the
# caller to finish with a more accurate evaluation.

# f(t, i): the values of the equations i (indices into the problems) at the
# points t.  t: a first point of each; slope: a guess of -f' there (one
# number or one each); width: the width of a certifying bracket (one number
# or one each); budget: the most evaluations of each equation; min_slope:
# the least slope that an evaluation resolves (0: any); bend: a guess of
# -f''/2, for the second round.  Returns a list of
#   root       the estimates (where not certified, the last one)
#   certified  whether a bracket within width encloses the root and estimate
#   flat       whether the equation left the rounds with a slope below
#              min_slope, or an evaluation that was NaN
find_roots <- function(f, t, slope, width, budget, min_slope = 0, bend = 0) {
    root <- t
    flat <- certified <- logical(length(t))
    if (budget < 1L) return(list(root = root, certified = certified, flat = flat))
    i <- seq_along(t)          # the equations still searched
    ft <- f(t, i)
    step <- ft / slope
    if (anyNA(step)) {         # NaN where the search would start: nothing to search
        flat <- is.na(step)
        if (all(flat)) return(list(root = root, certified = certified, flat = flat))
        keep <- !flat
        i <- i[keep]; t <- t[keep]; ft <- ft[keep]; step <- step[keep]
        slope <- kept(slope, keep); width <- kept(width, keep); min_slope <- kept(min_slope, keep)
    }
    prev_t <- t                # the point before t
    prev_secant <- slope       # the slope between them
    for (evaluation in seq_len(budget - 1L)) {
        est <- t + step
        near <- abs(step) <= 0.75 * width
        closing <- any(near)   # within width of the last point: go width past it
        at <- if (closing) est + near * (sign(step) * width - step) else est
        fa <- f(at, i)
        dt <- at - t
        secant <- (ft - fa) / dt
        step <- fa / (secant + if (evaluation > 1L) (secant - prev_secant) * dt / (at - prev_t)
                               else bend * dt)
        ok <- abs(step) <= abs(dt)   # the steps shrink in a search that goes well
        if (closing || anyNA(ok) || !all(ok)) {
            # certified: closed in, a change of sign, a resolved slope
            resolved <- secant >= min_slope | (ft == 0 & prev_secant >= min_slope)
            resolved <- resolved & !is.na(resolved)
            done <- near & !(fa * ft > 0) & resolved
            done <- done & !is.na(done)
            if (all(done)) {
                root[i] <- est
                certified[i] <- TRUE
                return(list(root = root, certified = certified, flat = flat))
            }
            root[i[done]] <- est[done]
            certified[i[done]] <- TRUE
            step <- safe_steps(step, !(ok | done), t, ft, at, fa, secant)
            out <- !done & (!resolved | is.na(step))   # flat: no resolved slope, or a NaN
            root[i[out]] <- at[out]
            flat[i[out]] <- TRUE
            keep <- !(done | out)
            if (!all(keep)) {
                if (!any(keep)) return(list(root = root, certified = certified, flat = flat))
                i <- i[keep]; t <- t[keep]; at <- at[keep]; fa <- fa[keep]
                secant <- secant[keep]; step <- step[keep]
                width <- kept(width, keep); min_slope <- kept(min_slope, keep)
            }
        }
        prev_t <- t
        prev_secant <- secant
        t <- at
        ft <- fa
    }
    root[i] <- t + step        # maxit ran out
    list(root = root, certified = certified, flat = flat)
}

# A setting of find_roots, one number shared by all the equations or one
# each, for the equations `keep`.
kept <- function(v, keep) if (length(v) > 1L) v[keep] else v

# The steps of the equations `fix` (TRUE, or NA for a NaN), whose rounds
# went wrong, from t (value ft) and at (value fa) with secant slope `secant`
# between them: the secant's step where the parabola's slope is unresolved;
# where that step still grows, the midpoint of t and at where they hold the
# root, and otherwise at most four times the last step, towards the root.
safe_steps <- function(step, fix, t, ft, at, fa, secant) {
    fix <- fix & !is.na(fix)
    if (!any(fix)) return(step)
    last <- abs(at - t)
    step[fix] <- (fa / secant)[fix]
    grows <- fix & !(abs(step) <= last)
    grows <- grows & !is.na(grows)
    across <- grows & fa * ft < 0
    step[across] <- (0.5 * (t - at))[across]
    overlong <- fix & !across & !(abs(step) <= 4 * last)
    overlong <- overlong & !is.na(overlong)
    step[overlong] <- (sign(fa) * 4 * last)[overlong]
    step
}
