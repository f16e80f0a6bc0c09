// Copying to the clipboard with the toasts the chat uses for it.
import { useCallback } from "react";
import { useLocale } from "../i18n/locale";
import { useToast } from "../look/toast/ToastProvider";

export function useCopyText(): (text: string) => Promise<boolean> {
  const { showToast } = useToast();
  const { locale: t } = useLocale();
  return useCallback(
    async (text: string) => {
      try {
        if (!navigator.clipboard?.writeText) throw new Error("no clipboard");
        await navigator.clipboard.writeText(text);
        showToast(t.chatCodeCopied, "success");
        return true;
      } catch {
        showToast(t.chatCodeCopyFailed, "error");
        return false;
      }
    },
    [showToast, t],
  );
}
