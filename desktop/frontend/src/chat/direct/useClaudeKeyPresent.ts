// The direct-mode switches follow the saved key without asking the credential store on every render.
import { useEffect, useState } from "react";
import { CLAUDE_KEY_CHANGED, claudeKeyStatus } from "../../conversation/direct/claudeKey";

/** Whether a key is saved: asked once, then following the key-changed announcements. */
export function useClaudeKeyPresent(): boolean {
  const [present, setPresent] = useState(false);
  useEffect(() => {
    let live = true;
    let announced = false;
    const onChange = (e: Event) => {
      announced = true;
      setPresent((e as CustomEvent<boolean>).detail === true);
    };
    window.addEventListener(CLAUDE_KEY_CHANGED, onChange);
    void claudeKeyStatus().then((saved) => {
      if (live && !announced) setPresent(saved);
    });
    return () => {
      live = false;
      window.removeEventListener(CLAUDE_KEY_CHANGED, onChange);
    };
  }, []);
  return present;
}
