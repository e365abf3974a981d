// SPDX-License-Identifier: MIT
// The precompiled header of the test sources is built from this otherwise empty unit.
