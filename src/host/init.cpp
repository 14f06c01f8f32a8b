// init.cpp - registration of the .Call entry points.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

#include "host/host.h"

#define CALLDEF(name, n) {#name, (DL_FUNC) &name, n}

static const R_CallMethodDef callMethods[] = {
    CALLDEF(median_c, 1),
    CALLDEF(adm_c, 3),
    CALLDEF(mad_c, 3),
    CALLDEF(robLoc_c, 5),
    CALLDEF(robScale_c, 5),
    {NULL, NULL, 0}
};

extern "C" void attribute_visible R_init_ostiv(DllInfo *dll)
{
    R_registerRoutines(dll, NULL, callMethods, NULL, NULL);
    // Only the table is reachable from R, and only through its symbol objects.
    R_useDynamicSymbols(dll, FALSE);
    R_forceSymbols(dll, TRUE);
}
