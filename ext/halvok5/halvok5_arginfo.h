/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: 0ff0458dac4e2bbc71082cd58b31a673e833c511 */

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_MASK_EX(arginfo_halvok_fenci, 0, 2, MAY_BE_STRING|MAY_BE_LONG)
	ZEND_ARG_TYPE_INFO(0, string, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, dat, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, oneword, _IS_BOOL, 0, "false")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_halvok_cut, 0, 2, IS_ARRAY, 0)
	ZEND_ARG_TYPE_INFO(0, text, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, dictionary, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, flags, IS_LONG, 0, "0")
ZEND_END_ARG_INFO()

#define arginfo_halvok_find arginfo_halvok_cut


ZEND_FUNCTION(halvok_fenci);
ZEND_FUNCTION(halvok_cut);
ZEND_FUNCTION(halvok_find);


static const zend_function_entry ext_functions[] = {
	ZEND_FE(halvok_fenci, arginfo_halvok_fenci)
	ZEND_FE(halvok_cut, arginfo_halvok_cut)
	ZEND_FE(halvok_find, arginfo_halvok_find)
	ZEND_FE_END
};


static const zend_function_entry class_HalvokException_methods[] = {
	ZEND_FE_END
};

static void register_halvok5_symbols(int module_number)
{
	REGISTER_LONG_CONSTANT("HALVOK_SEARCH", HALVOK5_FLAG_SEARCH, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("HALVOK_GBK", HALVOK5_FLAG_GBK, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("HALVOK_OFFSETS", HALVOK5_FLAG_OFFSETS, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("HALVOK_CHARS", HALVOK5_FLAG_CHARS, CONST_PERSISTENT);
}

static zend_class_entry *register_class_HalvokException(zend_class_entry *class_entry_RuntimeException)
{
	zend_class_entry ce, *class_entry;

	INIT_CLASS_ENTRY(ce, "HalvokException", class_HalvokException_methods);
	class_entry = zend_register_internal_class_ex(&ce, class_entry_RuntimeException);

	return class_entry;
}
