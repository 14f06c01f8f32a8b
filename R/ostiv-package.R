# The registered entry points are reached as C_<name> (see NAMESPACE); they
# check nothing beyond what R's accessors refuse, so the R functions prepare
# and validate every argument before calling them.
