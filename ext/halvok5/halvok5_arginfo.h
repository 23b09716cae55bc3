/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: 8f26d852497ca74a98f1222067ebd94bb3c9f08d */

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_MASK_EX(arginfo_halvok_fenci, 0, 0, MAY_BE_STRING|MAY_BE_LONG)
	ZEND_ARG_INFO(0, string)
	ZEND_ARG_INFO(0, dat)
	ZEND_ARG_INFO_WITH_DEFAULT_VALUE(0, oneword, "false")
	ZEND_ARG_VARIADIC_INFO(0, more)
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


/* The module record hands this table to the engine, which reads entries until ZEND_FE_END. Both
   halvok_cut and halvok_find end up in CutOrFind, which tells them apart by its Call argument. */
static const zend_function_entry ext_functions[] = {
	ZEND_FE(halvok_fenci, arginfo_halvok_fenci)
	ZEND_FE(halvok_cut, arginfo_halvok_cut)
	ZEND_FE(halvok_find, arginfo_halvok_find)
	ZEND_FE_END
};


static const zend_function_entry class_HalvokException_methods[] = {
	ZEND_FE_END
};

/* The parameter must keep the name module_number, because the REGISTER_LONG_CONSTANT macros pick
   it up by that name. */
static void register_halvok5_symbols(int module_number)
{
	/* Each flag is its own bit, so a script can OR them: HALVOK_SEARCH | HALVOK_OFFSETS is 1 | 4 =
	   5, which halvok_cut accepts and halvok_find rejects. */
	REGISTER_LONG_CONSTANT("HALVOK_SEARCH", HALVOK5_FLAG_SEARCH, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("HALVOK_GBK", HALVOK5_FLAG_GBK, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("HALVOK_OFFSETS", HALVOK5_FLAG_OFFSETS, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("HALVOK_CHARS", HALVOK5_FLAG_CHARS, CONST_PERSISTENT);
}

static zend_class_entry *register_class_HalvokException(zend_class_entry *class_entry_RuntimeException)
{
	zend_class_entry ce, *class_entry;

	INIT_CLASS_ENTRY(ce, "HalvokException", class_HalvokException_methods);
	/* The engine copies ce, a stack template, so only the returned pointer outlives this call. */
	class_entry = zend_register_internal_class_ex(&ce, class_entry_RuntimeException);

	return class_entry;
}
