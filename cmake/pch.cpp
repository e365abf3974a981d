// SPDX-License-Identifier: MIT
// The precompiled header of the program's sources is built from this otherwise empty unit.
