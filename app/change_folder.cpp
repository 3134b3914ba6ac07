// The folder buttons of pages 3 and 4: each opens a new folder chooser for its page's target field.
#include "app/change.h"
#include "app/open.h"

namespace app {

void Tmain_frm::FlatButton6Click() {
  chooser_target = 1;
  OpenFolderChooser(*this, services_, chooser_root);
}

void Tmain_frm::FlatButton10Click() {
  chooser_target = 2;
  OpenFolderChooser(*this, services_, chooser_root);
}

}  // namespace app
