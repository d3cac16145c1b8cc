// The "Shell IDList Array" block of a file dialog's selection, handed over by the dialog's view as a
// data object: the first item joined to its parent, and each further item read by index.
#include <shellsupport/OV4SSBaseFileDialog.h>

#include <win32/heap.h>
#include <win32/id_list_array.h>
#include <win32/shell.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static COV4SSBaseFileDialog* dialog = new COV4SSBaseFileDialog(TRUE);
  IDataObject* block = ovw::id_list_array_data(std::vector<BYTE>(data, data + size));
  if (ITEMIDLIST* list = dialog->GetSelectionPidl(block)) {
    ILGetSize(list);
    ILFree(list);
  }
  block->Release();
  // The other items of the block, read as a reader of every item would.
  const UINT count = ovw::id_list_array_count(data, size);
  for (UINT i = 1; i < count && i < 8; ++i)
    if (ITEMIDLIST* list = ovw::id_list_array_item(data, size, i)) ILFree(list);
  return 0;
}
