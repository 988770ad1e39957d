# The small windows (hint, about, wait).
