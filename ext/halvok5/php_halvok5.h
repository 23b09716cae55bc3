/* SPDX-License-Identifier: MIT */
/* The module record and version, for the host and for static builds. */
#ifndef PHP_HALVOK5_H
#define PHP_HALVOK5_H

#include "halvok5_version.h"

BEGIN_EXTERN_C()
extern zend_module_entry halvok5_module_entry;
END_EXTERN_C()
#define phpext_halvok5_ptr &halvok5_module_entry

#endif /* PHP_HALVOK5_H */
