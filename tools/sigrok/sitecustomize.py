# Lets sigrok-cli run the `parallel` decoder to its end on Debian's libsigrokdecode 0.5.3.
#
# That library's Decoder.has_channel() hands back True or False without the reference it owes the
# caller: every call takes one reference away from the bool it returns. Python 3.11 survives a few
# such calls, but the parallel decoder makes ten of them when it starts, and when sigrok-cli shuts
# the interpreter down the count of True reaches zero early: it aborts with "Fatal Python error:
# bool_dealloc" (exit status 134) after all its output. The I2C, SPI and UART decoders make four
# calls at most and are not hurt.
#
# The embedded interpreter imports this module when its folder is on PYTHONPATH:
#
#     PYTHONPATH=tools/sigrok sigrok-cli ... -P parallel:...
#
# It wraps has_channel() and adds the missing reference, only when the call did not add one: with
# a library that counts right it changes nothing. Outside sigrok-cli (no sigrokdecode module) it
# does nothing either.
import sys

try:
    import ctypes
    import sigrokdecode
except ImportError:
    sigrokdecode = None

if sigrokdecode is not None:
    _library_has_channel = sigrokdecode.Decoder.has_channel

    def _has_channel(self, index):
        true_count = sys.getrefcount(True)
        false_count = sys.getrefcount(False)
        result = _library_has_channel(self, index)
        # A new reference held by `result` raises the bool's count by one; a borrowed one does not.
        if sys.getrefcount(result) <= (true_count if result else false_count):
            ctypes.pythonapi.Py_IncRef(ctypes.py_object(result))
        return result

    sigrokdecode.Decoder.has_channel = _has_channel
