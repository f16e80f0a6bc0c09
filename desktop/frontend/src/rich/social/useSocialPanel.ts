// What the social panel keeps and does through the service: the connected accounts, the saved drafts, the
// one request in flight, and each action with its toast. The panel's sections only show this and call it.
import { useCallback, useEffect, useRef, useState } from "react";
import type { MapsSocialTexts } from "../../i18n/areas/mapsAndSocial";
import type { LocaleStrings } from "../../i18n/types";
import { useToast } from "../../look/toast/ToastProvider";
import { openExternal } from "../openExternal";
import { mediaRefusal, type DraftListItem, type SocialAccount, type SocialClient, type SocialServiceCapabilities } from "./socialClient";
import { platformName, type SocialDraft, type SocialDraftPanel } from "./socialDrafts";
import { onSocialDeepLink, platformComposeUrl, startAccountConnection } from "./socialLinks";
import { postTargets, publishOutcome } from "./socialPosting";

export type SocialBusy = null | "post" | "schedule" | "save" | "upload";

export interface SocialPanelInput {
  social: SocialDraftPanel;
  accessToken: string | null;
  makeClient(token: string | null): SocialClient;
  t: LocaleStrings;
  x: MapsSocialTexts;
}

export function useSocialPanel({ social, accessToken, makeClient, t, x }: SocialPanelInput) {
  const { showToast } = useToast();
  const client = useRef(makeClient(accessToken));
  client.current = makeClient(accessToken);
  const [caps, setCaps] = useState<SocialServiceCapabilities>({});
  const [accounts, setAccounts] = useState<SocialAccount[]>([]);
  const [list, setList] = useState<DraftListItem[]>([]);
  const [ttlDays, setTtlDays] = useState(3);
  const [listLoading, setListLoading] = useState(false);
  const [connecting, setConnecting] = useState<Record<string, boolean>>({});
  const [busy, setBusy] = useState<SocialBusy>(null);
  const [hashtagText, setHashtagText] = useState<string | null>(null);

  const draft: SocialDraft | null = social.activeDraftId ? (social.drafts[social.activeDraftId] ?? null) : null;
  const active = draft?.platforms.find((p) => p.id === social.activePlatformId) ?? null;

  const loadAccounts = useCallback(async () => {
    if (!accessToken) {
      setAccounts([]);
      return;
    }
    const r = await client.current.listAccounts().catch(() => null);
    if (r) setAccounts(Array.isArray(r.items) ? r.items : []);
  }, [accessToken]);

  const loadList = useCallback(async () => {
    if (!accessToken) {
      setList([]);
      return;
    }
    setListLoading(true);
    try {
      const r = await client.current.listDrafts();
      setList(Array.isArray(r?.items) ? r.items : []);
      if (typeof r?.ttl_days === "number" && r.ttl_days > 0) setTtlDays(r.ttl_days);
    } catch {
      showToast(t.socialPanelDraftsLoadFailed, "error");
      setList([]);
    } finally {
      setListLoading(false);
    }
  }, [accessToken, showToast, t]);

  useEffect(() => {
    if (!accessToken) {
      setCaps({});
      setAccounts([]);
      setList([]);
      return;
    }
    void Promise.all([client.current.capabilities().catch(() => null), client.current.listAccounts().catch(() => null)]).then(([c, a]) => {
      setCaps(c ?? {});
      setAccounts(Array.isArray(a?.items) ? a.items : []);
    });
    void loadList();
  }, [accessToken]);

  useEffect(
    () =>
      onSocialDeepLink((r) => {
        setConnecting((c) => ({ ...c, [r.provider]: false }));
        const name = platformName(r.provider);
        if (r.ok) {
          showToast(t.socialPanelConnectSuccess(name), "success");
          void loadAccounts();
        } else showToast(t.socialPanelConnectFailed(name), "error");
      }),
    [loadAccounts, showToast, t],
  );

  const openComposer = async (platform: string, text: string) => {
    const url = platformComposeUrl(platform, text, draft?.mediaUrl);
    if (!url) {
      showToast(t.socialPublishNotConnected, "error");
      return;
    }
    await openExternal(url);
  };

  const post = async (all: boolean) => {
    if (!draft || busy) return;
    const targets = postTargets(draft, accounts, social.activePlatformId, all);
    if (!targets.length) {
      if (active) await openComposer(active.id, active.text);
      return;
    }
    setBusy("post");
    try {
      const r = await client.current.publish({
        draft_id: draft.draftId,
        platforms: targets.map((p) => p.id),
        variants: Object.fromEntries(targets.map((p) => [p.id, p.text])),
        media_url: draft.mediaUrl,
      });
      const outcome = publishOutcome(Array.isArray(r?.results) ? r.results : [], targets, t);
      showToast(outcome.text, outcome.tone);
      if (outcome.composed) social.markComposed();
    } catch {
      showToast(t.socialPublishFailed, "error");
    } finally {
      setBusy(null);
    }
  };

  const schedule = async () => {
    if (!draft?.scheduledAt || busy) return;
    const targets = postTargets(draft, accounts, social.activePlatformId, true);
    if (!targets.length) {
      showToast(t.socialPublishNotConnected, "error");
      return;
    }
    setBusy("schedule");
    try {
      await client.current.schedule({
        draft_id: draft.draftId,
        scheduled_at: draft.scheduledAt,
        platforms: targets.map((p) => p.id),
        variants: Object.fromEntries(targets.map((p) => [p.id, p.text])),
        media_url: draft.mediaUrl,
        title: draft.title,
      });
      showToast(t.socialPanelScheduleSuccess, "success");
    } catch (err) {
      showToast(err instanceof Error && err.message === "schedule_in_past" ? t.socialScheduleInPast : t.socialPublishFailed, "error");
    } finally {
      setBusy(null);
    }
  };

  const save = async () => {
    if (!draft || busy || !accessToken) return;
    setBusy("save");
    const payload = {
      draft_id: draft.draftId,
      title: draft.title,
      platforms: draft.platforms,
      hashtags: draft.hashtags,
      cta: draft.cta,
      media_url: draft.mediaUrl,
      scheduled_at: draft.scheduledAt,
      status: draft.status,
      capabilities: draft.capabilities,
    };
    try {
      await client.current.saveDraft({ draft_id: draft.draftId, title: draft.title, payload, media_url: draft.mediaUrl });
      showToast(t.socialPanelSaved, "success");
      void loadList();
    } catch {
      showToast(t.socialPanelSaveFailed, "error");
    } finally {
      setBusy(null);
    }
  };

  const upload = async (file: File) => {
    const refusal = mediaRefusal(file);
    if (refusal) {
      showToast(refusal === "media_too_large" ? t.socialPanelMediaTooLarge : t.socialPanelMediaInvalid, "error");
      return;
    }
    setBusy("upload");
    try {
      const { media_url } = await client.current.uploadMedia(file, file.name);
      social.setMediaUrl(media_url);
    } catch (err) {
      showToast(err instanceof Error && err.message === "media_too_large" ? t.socialPanelMediaTooLarge : t.socialPanelMediaInvalid, "error");
    } finally {
      setBusy(null);
    }
  };

  const connect = async (platform: string) => {
    setConnecting((c) => ({ ...c, [platform]: true }));
    try {
      await startAccountConnection(client.current, platform);
    } catch {
      setConnecting((c) => ({ ...c, [platform]: false }));
      showToast(t.socialPanelConnectFailed(platformName(platform)), "error");
    }
  };

  const disconnect = async (platform: string) => {
    try {
      await client.current.disconnectAccount(platform);
      showToast(t.socialPanelDisconnectSuccess(platformName(platform)), "success");
      void loadAccounts();
    } catch {
      showToast(t.socialPanelDisconnectFailed(platformName(platform)), "error");
    }
  };

  const editSaved = async (id: string) => {
    try {
      const saved = await client.current.getDraft(id);
      if (!saved || !social.hydrateSavedDraft(saved)) throw new Error("no draft");
      setHashtagText(null);
    } catch {
      showToast(t.socialPanelDraftsLoadFailed, "error");
    }
  };

  const removeSaved = async (id: string) => {
    try {
      await client.current.deleteDraft(id);
      setList((l) => l.filter((d) => d.draft_id !== id));
    } catch {
      showToast(t.socialPanelDraftsDeleteFailed, "error");
    }
  };

  const copy = async () => {
    try {
      if (!navigator.clipboard?.writeText) throw new Error("no clipboard");
      await navigator.clipboard.writeText(active?.text ?? "");
      showToast(x.socialCopied, "success");
    } catch {
      showToast(t.socialPanelCopyFailed, "error");
    }
  };

  return {
    draft,
    active,
    caps,
    accounts,
    list,
    ttlDays,
    listLoading,
    connecting,
    busy,
    hashtagText,
    setHashtagText,
    post,
    schedule,
    save,
    upload,
    connect,
    disconnect,
    editSaved,
    removeSaved,
    copy,
  };
}
