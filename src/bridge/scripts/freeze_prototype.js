// SPDX-License-Identifier: MIT
Object.freeze(Object.prototype);
