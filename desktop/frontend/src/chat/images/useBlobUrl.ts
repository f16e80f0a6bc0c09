// A local address for bytes fetched by key (a picture that needs the bearer token, which an <img>
// alone could not send); released when the key changes or the component goes.
import { useEffect, useState } from "react";

export function useBlobUrl(key: string | null, load: ((key: string) => Promise<Blob>) | undefined): string | null {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    setUrl(null);
    if (!key || !load) return;
    let gone = false;
    let made: string | null = null;
    load(key).then(
      (blob) => {
        if (gone) return;
        made = URL.createObjectURL(blob);
        setUrl(made);
      },
      () => {},
    );
    return () => {
      gone = true;
      if (made) URL.revokeObjectURL(made);
    };
  }, [key, load]);
  return url;
}
