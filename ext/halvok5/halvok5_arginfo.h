/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: 00504998328f3da51f402f8d0573fc2715172b4b */

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_MASK_EX(arginfo_halvok_fenci, 0, 2, MAY_BE_STRING|MAY_BE_LONG)
	ZEND_ARG_TYPE_INFO(0, string, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, dat, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, oneword, _IS_BOOL, 0, "false")
ZEND_END_ARG_INFO()
