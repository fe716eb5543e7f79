// The precompiled header is made by compiling this empty unit.
