/* SPDX-License-Identifier: MIT */
/* The one definition of the version, shown by the module record, phpinfo,
 * halvok-dict --version and the Debian packages. */
#ifndef HALVOK5_VERSION_H_
#define HALVOK5_VERSION_H_

#define PHP_HALVOK5_VERSION "0.1"

#endif /* HALVOK5_VERSION_H_ */
