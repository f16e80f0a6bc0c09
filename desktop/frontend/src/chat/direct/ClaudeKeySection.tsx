// The account configuration page's section for the user's own Anthropic key. Shown only with the direct
// mode switched on; the account hub places it.

import { useEffect, useState } from "react";
import { useLocale } from "../../i18n/locale";
import { invoke } from "../../shell/bridge";
import { isDirectModelEnabled } from "../../conversation/buildConfig";
import { claudeKeyHint, clearClaudeKey, saveClaudeKey } from "../../conversation/direct/claudeKey";
import { useClaudeKeyPresent } from "./useClaudeKeyPresent";
import {
  API_KEY_PREFIX,
  checkKeyForm,
  KEY_PAGE_URL,
  keyFormNotice,
  keyTexts,
  storeFailureText,
  verificationFailureText,
  verifyKey,
} from "../../conversation/direct/keyCheck";

const MAX_KEY_CHARS = 512;

export function ClaudeKeySection() {
  if (!isDirectModelEnabled()) return null;
  return <KeySection />;
}

function KeySection() {
  const T = keyTexts(useLocale().locale);
  const present = useClaudeKeyPresent();
  const [hint, setHint] = useState<string | null>(null);
  const [typed, setTyped] = useState("");
  const [shown, setShown] = useState(false);
  const [replacing, setReplacing] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [working, setWorking] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);

  useEffect(() => {
    if (present) void claudeKeyHint().then(setHint);
  }, [present]);

  const save = async () => {
    if (working) return;
    const key = typed.trim();
    const form = checkKeyForm(key);
    if (form !== "ok") {
      setNotice(keyFormNotice(form));
      return;
    }
    setWorking(true);
    setNotice(null);
    try {
      try {
        await verifyKey(key);
      } catch (err) {
        setNotice(verificationFailureText(err));
        return;
      }
      try {
        await saveClaudeKey(key);
      } catch (err) {
        setNotice(storeFailureText(err));
        return;
      }
      setTyped("");
      setReplacing(false);
      setHint(Array.from(key).slice(-4).join(""));
      setNotice(T.saved);
    } finally {
      setWorking(false);
    }
  };

  const remove = async () => {
    setConfirming(false);
    try {
      await clearClaudeKey();
      setHint(null);
      setNotice(T.removed);
    } catch (err) {
      setNotice(storeFailureText(err));
    }
  };

  const showForm = !present || replacing;
  return (
    <section className="claude-key-section" aria-label={T.title}>
      <h3>{T.title}</h3>
      <p className="claude-key-models">{T.models}</p>
      <p className="claude-key-status">{present ? T.connected : T.notConnected}</p>
      <p>{T.lead}</p>
      <ul>
        <li>{T.stored}</li>
        <li>{T.direct}</li>
        <li>{T.billing}</li>
      </ul>
      {present && !replacing && (
        <div className="claude-key-saved">
          <code>{`${API_KEY_PREFIX}····${hint ?? ""}`}</code>
          <span>{T.verified}</span>
          <button type="button" onClick={() => setReplacing(true)}>
            {T.replace}
          </button>
          <button type="button" onClick={() => setConfirming(true)}>
            {T.remove}
          </button>
        </div>
      )}
      {confirming && (
        <div role="alertdialog" aria-label={T.removeQuestion}>
          <p>{T.removeQuestion}</p>
          <button type="button" onClick={() => setConfirming(false)}>
            {T.cancel}
          </button>
          <button type="button" onClick={() => void remove()}>
            {T.confirmRemove}
          </button>
        </div>
      )}
      {showForm && (
        <form
          onSubmit={(e) => {
            e.preventDefault();
            void save();
          }}
        >
          <input
            type={shown ? "text" : "password"}
            aria-label="Anthropic API key"
            autoComplete="off"
            spellCheck={false}
            maxLength={MAX_KEY_CHARS}
            value={typed}
            onChange={(e) => setTyped(e.target.value)}
          />
          <button type="button" onClick={() => setShown((s) => !s)}>
            {shown ? T.hideKey : T.showKey}
          </button>
          <button type="submit" disabled={working}>
            {working ? T.checking : T.saveKey}
          </button>
          {replacing && (
            <button
              type="button"
              onClick={() => {
                setReplacing(false);
                setTyped("");
              }}
            >
              {T.cancel}
            </button>
          )}
          <a
            href={KEY_PAGE_URL}
            onClick={(e) => {
              e.preventDefault();
              void invoke("open_url", { url: KEY_PAGE_URL }).catch(() => undefined);
            }}
          >
            {T.createKey}
          </a>
        </form>
      )}
      {notice && <p role="status">{notice}</p>}
    </section>
  );
}
