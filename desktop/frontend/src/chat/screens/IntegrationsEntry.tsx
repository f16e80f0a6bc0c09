// The main screen's way into the integrations hub: a button, and the hub over the screen while open.
import { lazy, Suspense, useState } from "react";
import { useChatCores, useSession } from "../chatHooks";
import type { LocaleStrings } from "../../i18n/types";
import { useToast } from "../../look/toast/ToastProvider";
import "./integrationsEntry.css";

const IntegrationsHub = lazy(() => import("../../integrations/IntegrationsHub").then((m) => ({ default: m.IntegrationsHub })));

export function IntegrationsEntry({ t }: { t: LocaleStrings }) {
  const [open, setOpen] = useState(false);
  const token = useSession((s) => s.token);
  const { composer } = useChatCores();
  const { showToast } = useToast();
  return (
    <>
      <button type="button" className="glass-btn integrations-open" onClick={() => setOpen(true)}>
        {t.integrationsLabel}
      </button>
      {open && (
        <Suspense fallback={null}>
          <IntegrationsHub
            accessToken={token}
            onClose={() => setOpen(false)}
            onConnectorReady={() => composer.setAgentMode(true)}
            onUseExample={(text) => composer.setComposer(text)}
            onToast={showToast}
          />
        </Suspense>
      )}
    </>
  );
}
