# The connection log (not yet built).
